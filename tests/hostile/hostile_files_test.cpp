// Configuration and Telegard files no one should have: random bytes in each,
// MAREAS.DAT of a length that is no whole number of records, a directory where
// a file should be, and symbolic links named like base files that point out of
// the message base directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/run_harness.h"
#include "tests/hostile/hostile_checks.h"
#include "tests/support/fixtures.h"

namespace {

constexpr uint16_t FormatJam = 1;
constexpr int ExitFatal = 2;
constexpr unsigned RandomSeed = 20240611;
constexpr char Damaged[] = "Error: Telegard areas file is damaged!\n";
constexpr char AreasProgress[] = "\xC0 Telegard areas";

std::string RandomBytes(std::mt19937& generator, size_t size) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(byte(generator));
    }
    return bytes;
}

std::string FileOf(const Installation& installation, const std::string& name) {
    if (name == "zovek.dat" || name == "default.dat") {
        return installation.root + name;
    }
    if (name == "CONFIG.TG") {
        return installation.systemDirectory + name;
    }
    return installation.dataDirectory + name;
}

TEST(HostileFiles, RandomBytesAsEachFile) {
    const char* const files[] = {"zovek.dat", "default.dat", "CONFIG.TG", "MAREAS.DAT",
                                 "MAREAS.IDX"};
    const size_t sizes[] = {1, 133, 134, 330, 380, 760, 7076, 20000};
    std::mt19937 generator(RandomSeed);
    for (const char* file : files) {
        for (size_t size : sizes) {
            SCOPED_TRACE(std::string(file) + " of " + std::to_string(size) + " random bytes");
            PreparedRun prepared = PrepareRun("random", FormatJam);
            const std::string path = FileOf(prepared.installation, file);
            WriteFile(path, RandomBytes(generator, size));
            prepared.areaFileBytes = ReadFile(prepared.installation.areasFile);
            const TreeSnapshot before = SnapshotTree(prepared.installation.root);
            const ChildResult run = RunZovekInProcess(prepared.installation.root, {"ECHOES.NA"});
            ExpectSaneRun(prepared, before, run);
            if (std::string(file) == "MAREAS.DAT" && size % MessageAreaRecordSize != 0) {
                EXPECT_EQ(run.exitCode, ExitFatal);
                EXPECT_NE(run.out.find(Damaged), std::string::npos);
            }
            RemoveTree(prepared.installation.root);
        }
    }
}

TEST(HostileFiles, AreasFileOfNoWholeRecordsIsRefused) {
    for (size_t size : {size_t{1}, size_t{379}, size_t{381}}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        PreparedRun prepared = PrepareRun("damaged", FormatJam);
        WriteFile(prepared.installation.areasFile, std::string(size, 'M'));
        prepared.areaFileBytes = ReadFile(prepared.installation.areasFile);
        const TreeSnapshot before = SnapshotTree(prepared.installation.root);
        const ChildResult run = RunZovekInProcess(prepared.installation.root, {"ECHOES.NA"});
        EXPECT_EQ(run.exitCode, ExitFatal);
        EXPECT_NE(run.out.find(Damaged), std::string::npos);
        EXPECT_EQ(run.out.find(AreasProgress), std::string::npos);
        EXPECT_TRUE(TreeDifferences(before, SnapshotTree(prepared.installation.root)).empty());
        RemoveTree(prepared.installation.root);
    }
}

// Each file the run opens, a directory instead. The message shows on standard
// output before the display, in the activity pane once it is up.
TEST(HostileFiles, DirectoryWhereAFileShouldBe) {
    struct Case {
        const char* file;
        const char* message;
        bool onDisplay;
    };
    const Case cases[] = {
        {"zovek.dat", "Error opening configuration!\n", false},
        {"default.dat", "Error opening defaults configuration!\n", false},
        {"CONFIG.TG", "Error opening Telegard configuration!\n", false},
        {"MAREAS.DAT", "Error opening Telegard areas file!\n", false},
        {"MAREAS.IDX", "Error opening Telegard areas index!", true},
        {"ECHOES.NA", "Error opening echolist!", true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.file);
        PreparedRun prepared = PrepareRun("dirfile", FormatJam);
        const std::string path = std::string(item.file) == "ECHOES.NA"
                                     ? prepared.installation.echolistPath
                                     : FileOf(prepared.installation, item.file);
        RemoveTree(path);
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        prepared.areaFileBytes = ReadFile(prepared.installation.areasFile);
        const TreeSnapshot before = SnapshotTree(prepared.installation.root);
        const ChildResult run = RunZovekInProcess(prepared.installation.root, {"ECHOES.NA"});
        EXPECT_EQ(run.exitCode, ExitFatal);
        if (item.onDisplay) {
            EXPECT_TRUE(run.exitScreen.HasLine(item.message, 0x0C));
        } else {
            EXPECT_NE(run.out.find(item.message), std::string::npos) << run.out;
        }
        EXPECT_TRUE(TreeDifferences(before, SnapshotTree(prepared.installation.root)).empty());
        RemoveTree(prepared.installation.root);
    }
}

// A base whose file names are taken by a directory or by symbolic links, one
// of them dangling, all pointing out of the message base directory: such a
// base counts as existing, and nothing is written through the links.
TEST(HostileFiles, BaseFileNamesTakenByLinksAndDirectories) {
    PreparedRun prepared = PrepareRun("links", FormatJam);
    const std::string outside = MakeTempDir("outside");
    const std::string victim = outside + "victim";
    WriteFile(victim, "not a message base");
    const std::string bases = prepared.installation.baseDirectory;
    ASSERT_EQ(symlink(victim.c_str(), (bases + "FIRSTARE.JHR").c_str()), 0);
    ASSERT_EQ(symlink((outside + "dangling").c_str(), (bases + "SECOND.JDT").c_str()), 0);
    ASSERT_EQ(mkdir((bases + "THIRD.JLR").c_str(), 0755), 0);
    const TreeSnapshot before = SnapshotTree(prepared.installation.root);
    const TreeSnapshot outsideBefore = SnapshotTree(outside);

    const ChildResult run = RunZovekInProcess(prepared.installation.root, {"ECHOES.NA"});
    EXPECT_EQ(run.exitCode, 0);
    ExpectSaneRun(prepared, before, run);
    EXPECT_EQ(SnapshotTree(outside), outsideBefore) << "written through a link";
    // Every area was added; no base file was created beside the taken names.
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(prepared.installation.root)),
              (std::vector<std::string>{"changed tg/data/MAREAS.DAT", "created ZOVEK.LOG"}));
    RemoveTree(outside);
    RemoveTree(prepared.installation.root);
}

}  // namespace
