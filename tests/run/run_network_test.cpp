// Runs of an installation in two networks: each by its [network NAME] section
// (its echolist, defaults file and base directory, selection and names), the
// journal's run line naming it, and a tag that one network's area carries
// never given to an area of the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr char TwoNetworks[] =
    "[names]\n"
    "FIDO.CHAT = FCHAT\n"
    "[network FidoNet]\n"
    "echolist = FIDO.NA\n"
    "defaults = fido.dat\n"
    "except = *.TEST\n"
    "[network fsxNet]\n"
    "echolist = FSX.NA\n"
    "name = GENERAL GENFSX ; its own name, yet the tag is FidoNet's\n"
    "name = FSX_GEN FSXGEN\n"
    "[network third]\n";

// The base name and description of each record after the first count.
std::vector<std::string> RecordsAfter(const Installation& inst, size_t count) {
    const std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(ReadFile(inst.areasFile));
    std::vector<std::string> added;
    for (size_t i = count; i < records.size(); ++i) {
        added.push_back(LengthPrefixedText(records[i].baseName) + "/" +
                        LengthPrefixedText(records[i].description));
    }
    return added;
}

class RunNetworks : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallationOptions options;
        options.relativeDirectories = true;
        options.hostSettings = TwoNetworks;
        inst = MakeInstallation("nets", options);
        std::filesystem::create_directory(inst.root + "msgfido");
        WriteFile(inst.root + "fido.dat",
                  RecordBytes(MakeDefaultsConfig("msgfido/", BaseFormatJam)));
        WriteFile(inst.root + "FIDO.NA", EcholistBytes({{"GENERAL", "FidoNet's general chat"},
                                                        {"FIDO.CHAT", "Chat"},
                                                        {"FIDO.TEST", "Tests"}}));
        WriteFile(inst.root + "FSX.NA", EcholistBytes({{"FSX_GEN", "fsxNet general"},
                                                       {"general", "fsxNet's own GENERAL"},
                                                       {"FIDO.TEST", "fsxNet tests"}}));
        before = AreaRecordsFromBytes(ReadFile(inst.areasFile)).size();
    }
    void TearDown() override { RemoveTree(inst.root); }

    Installation inst;
    size_t before = 0;
};

// --network takes the network's echolist, defaults file (and its base
// directory), selection and names, over the installation's; zovek ECHOLIST
// finds the network whose list it is. The other network's tag is skipped
// with its reason, whatever base name the echo would get; within one
// network an echo added before is the same echo.
TEST_F(RunNetworks, EachNetworkRunsByItsSection) {
    ChildResult fido = RunZovekInProcess(inst.root, {"--network", "FIDONET", "--verbose"});
    ASSERT_EQ(fido.exitCode, 0) << fido.err;
    EXPECT_NE(fido.out.find(" - Using echolist 'FIDO.NA'\n - Using network 'FidoNet'\n"),
              std::string::npos)
        << fido.out;
    EXPECT_NE(fido.out.find("Skipped FIDO.TEST: Tests: not selected\n"), std::string::npos);
    EXPECT_EQ(RecordsAfter(inst, before),
              (std::vector<std::string>{"GENERAL/FidoNet's general chat", "FCHAT/Chat"}));
    EXPECT_TRUE(FileExists(inst.root + "msgfido/GENERAL.JHR"));
    EXPECT_FALSE(FileExists(inst.baseDirectory + "GENERAL.JHR"));

    ChildResult fsx = RunZovekInProcess(inst.root, {"--verbose", "fsx.na"});
    ASSERT_EQ(fsx.exitCode, 0) << fsx.err;
    EXPECT_NE(fsx.out.find(" - Using network 'fsxNet'\n"), std::string::npos) << fsx.out;
    EXPECT_NE(fsx.out.find("Skipped general: fsxNet's own GENERAL: an area of network FidoNet "
                           "carries its tag (base GENERAL)\n"),
              std::string::npos)
        << fsx.out;
    // Its selection is [select]'s, which has none: FIDO.TEST is fsxNet's to take.
    EXPECT_EQ(RecordsAfter(inst, before + 2),
              (std::vector<std::string>{"FSXGEN/fsxNet general", "FIDOTES/fsxNet tests"}));
    EXPECT_TRUE(FileExists(inst.baseDirectory + "FSXGEN.JHR"));
    EXPECT_FALSE(FileExists(inst.baseDirectory + "GENFSX.JHR"));

    // FidoNet again: FIDO.TEST is not selected, GENERAL the same echo. No
    // network's run: FSX.NA's tags are no other network's then.
    ChildResult again = RunZovekInProcess(inst.root, {"--verbose", "--network=fidonet", "FIDO.NA"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("Skipped GENERAL: FidoNet's general chat: already in MAREAS.DAT, "
                             "area 1 (FidoNet's general chat), added by an earlier run for "
                             "GENERAL, the same echo\n"),
              std::string::npos)
        << again.out;

    const std::vector<JournalRun> runs = ReadJournal(inst);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].network, "FidoNet");
    EXPECT_EQ(runs[0].echolist, "FIDO.NA");
    EXPECT_EQ(runs[1].network, "fsxNet");
    EXPECT_EQ(runs[1].echolist, "FSX.NA");
    EXPECT_EQ(runs[2].network, "FidoNet");
    const std::string journal = ReadFile(inst.root + JournalFileName);
    EXPECT_NE(journal.find("\tnetwork=fsxNet\t"), std::string::npos);
    EXPECT_NE(journal.find("\ttag=general\tbase=GENFSX\tskip=otherNetwork\treason=an area of "
                           "network FidoNet carries its tag (base GENERAL)"),
              std::string::npos)
        << journal;
}

// A list that is no network's, and an installation without sections, run
// as ever: the run line names no network, and no tag is kept from another.
TEST_F(RunNetworks, AListOfNoNetworkGoesByTheSettingsOutsideTheSections) {
    ChildResult fido = RunZovekInProcess(inst.root, {"FIDO.NA"});
    ASSERT_EQ(fido.exitCode, 0) << fido.err;
    WriteFile(inst.root + "OTHER.NA", EcholistBytes({{"FIDO.TEST", "Tests elsewhere"}}));
    WriteFile(inst.root + "zovek.ini", "");
    ChildResult other = RunZovekInProcess(inst.root, {"OTHER.NA"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(other.out.find("Using network"), std::string::npos) << other.out;
    const std::vector<JournalRun> runs = ReadJournal(inst);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].network, "FidoNet");
    EXPECT_EQ(runs[1].network, "");
    EXPECT_EQ(ReadFile(inst.root + JournalFileName).find("\tnetwork=\t"), std::string::npos);
}

// A network that is not there, and one with no echolist when none is given:
// bad use, nothing read or written.
TEST_F(RunNetworks, ANetworkThatCannotBeRunIsBadUse) {
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        {{"--network", "NOPE", "FIDO.NA"},
         "zovek: zovek.ini has no network NOPE (its networks are FidoNet, fsxNet and third)\n"},
        {{"--network", "third"},
         "zovek: no echolist was given, and [network third] in zovek.ini names none "
         "(echolist = FILE)\n"},
        {{"--network"}, "Invalid command line!  Proper usage:\n\n"},
    };
    const TreeSnapshot untouched = SnapshotTree(inst.root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        ChildResult run = RunZovekInProcess(inst.root, c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_TRUE(TreeDifferences(untouched, SnapshotTree(inst.root)).empty());
}

}  // namespace
