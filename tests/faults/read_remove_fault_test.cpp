// The echolist read and the removal of a half-made base under faults: a failed
// read ends the echolist where it failed, and a failed removal neither stops
// the other removals nor the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "host/io_faults.h"
#include "run/run.h"
#include "run/run_display.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr uint16_t FormatJam = 1;
constexpr size_t StreamBlockSize = 4096;  // a DOS stream reads the file a block at a time
constexpr size_t ExtraEchoes = 160;       // the echolist fills one block and part of a second

// The echolist read as code page 437 is read once, block by block (auto
// reads it once more before, to judge it).
constexpr char Cp437Settings[] = "[echolist]\nencoding = cp437\n";

// A run whose echolist read fails at its nth block does what a run does whose
// echolist ends where that block would have begun: the same records, bases,
// screen and output.
TEST(ReadFaults, AFailedEcholistReadEndsTheEcholistThere) {
    struct ReadFault {
        int nth;
        int error;
    };
    for (const ReadFault& fault : {ReadFault{1, EIO}, ReadFault{2, EIO}, ReadFault{2, EACCES}}) {
        SCOPED_TRACE("read #" + std::to_string(fault.nth) + " errno " +
                     std::to_string(fault.error));
        PreparedRun faulty = PrepareRun("fltread", FormatJam, 1, ExtraEchoes);
        WriteFile(faulty.installation.root + "zovek.ini", Cp437Settings);
        const std::string echolist = ReadFile(faulty.installation.echolistPath);
        const size_t readable = StreamBlockSize * static_cast<size_t>(fault.nth - 1);
        ASSERT_GT(echolist.size(), StreamBlockSize + StreamBlockSize / 4);

        PreparedRun cut = PrepareRun("fltcut", FormatJam, 1, ExtraEchoes);
        WriteFile(cut.installation.root + "zovek.ini", Cp437Settings);
        WriteFile(cut.installation.echolistPath, echolist.substr(0, readable));
        const TreeSnapshot cutBefore = SnapshotTree(cut.installation.root);
        const ChildResult cutRun = RunZovekInProcess(cut.installation.root, {"ECHOES.NA"});
        ASSERT_EQ(cutRun.exitCode, 0) << cutRun.out;

        const TreeSnapshot faultyBefore = SnapshotTree(faulty.installation.root);
        const ChildResult faultyRun = RunZovekInProcess(
            faulty.installation.root, {"ECHOES.NA"},
            [&] { InjectIoFault(IoOperation::Read, "ECHOES.NA", fault.nth, fault.error); });
        EXPECT_FALSE(faultyRun.timedOut);
        EXPECT_EQ(faultyRun.exitCode, cutRun.exitCode);
        EXPECT_EQ(faultyRun.out, cutRun.out);
        EXPECT_EQ(faultyRun.err, cutRun.err);
        // Compared as a whole, without printing some hundred kilobytes of records.
        EXPECT_EQ(ReadFile(faulty.installation.areasFile).size(),
                  ReadFile(cut.installation.areasFile).size());
        EXPECT_TRUE(ReadFile(faulty.installation.areasFile) ==
                    ReadFile(cut.installation.areasFile));
        EXPECT_EQ(TreeDifferences(faultyBefore, SnapshotTree(faulty.installation.root)),
                  TreeDifferences(cutBefore, SnapshotTree(cut.installation.root)));
        ASSERT_EQ(faultyRun.pauses.size(), cutRun.pauses.size());
        for (size_t i = 0; i < cutRun.pauses.size(); ++i) {
            EXPECT_EQ(faultyRun.pauses[i].cells, cutRun.pauses[i].cells) << "pause " << i;
        }
        EXPECT_EQ(faultyRun.closingScreen.cells, cutRun.closingScreen.cells);
        RemoveTree(cut.installation.root);
        RemoveTree(faulty.installation.root);
    }
}

// With auto, a read that fails while the echolist is judged costs nothing:
// the reading starts again from its first byte and takes every entry.
TEST(ReadFaults, AFailedReadWhileJudgingTheEcholistLosesNoEntry) {
    PreparedRun faulty = PrepareRun("fltjudge", FormatJam, 1, ExtraEchoes);
    PreparedRun whole = PrepareRun("fltwhole", FormatJam, 1, ExtraEchoes);
    const ChildResult wholeRun = RunZovekInProcess(whole.installation.root, {"ECHOES.NA"});
    const ChildResult faultyRun = RunZovekInProcess(faulty.installation.root, {"ECHOES.NA"}, [] {
        InjectIoFault(IoOperation::Read, "ECHOES.NA", 1, EIO);
    });
    EXPECT_EQ(faultyRun.exitCode, 0);
    EXPECT_EQ(faultyRun.out, wholeRun.out);
    EXPECT_TRUE(ReadFile(faulty.installation.areasFile) == ReadFile(whole.installation.areasFile));
    RemoveTree(faulty.installation.root);
    RemoveTree(whole.installation.root);
}

// A JAM base whose header write fails is removed file by file; a removal that
// fails leaves that one file and the others still go, and the run goes on.
TEST(RemoveFaults, AFailedRemovalOfAHalfMadeBaseLeavesOnlyThatFile) {
    for (const char* stuck : {".JDT", ".JDX", ".MSI", ".JHR"}) {
        SCOPED_TRACE(std::string("removal of ") + stuck + " fails");
        PreparedRun prepared = PrepareRun("fltrm", FormatJam);
        const std::string clean = CleanRunAreaFile(prepared);
        const TreeSnapshot before = SnapshotTree(prepared.installation.root);
        const ChildResult run = RunZovekInProcess(
            prepared.installation.root, {"ECHOES.NA"},
            [&] {
                InjectIoFault(IoOperation::Write, ".JHR", 1, ENOSPC);
                InjectIoFault(IoOperation::Unlink, stuck, 1, EACCES);
            },
            [] {
                std::string removals;
                for (const char* extension : {".JDT", ".JDX", ".MSI", ".JHR", ".JLR"}) {
                    removals += std::to_string(IoOperationCount(IoOperation::Unlink, extension));
                }
                return removals;
            });
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, ExitBasesNotMade);
        // One removal tried for each file made before the failure, none for
        // the last-read file that was never made.
        EXPECT_EQ(run.note, "11110");

        const size_t added = prepared.added.size();
        EXPECT_TRUE(AreaFileIsPrefixOf(ReadFile(prepared.installation.areasFile), clean,
                                       prepared.areaFileBytes, added));
        std::vector<std::string> made(prepared.basePaths.begin() + 1, prepared.basePaths.end());
        std::vector<std::string> differences =
            ExpectedDifferences(added, made, {std::begin(JamExtensions), std::end(JamExtensions)});
        differences.push_back("created " + prepared.basePaths.front() + stuck);
        std::sort(differences.begin(), differences.end());
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(prepared.installation.root)), differences);

        EXPECT_TRUE(run.closingScreen.HasLine(
            "Error creating message base " + prepared.basePaths.front() + "!", AttrActivityError));
        RemoveTree(prepared.installation.root);
    }
}

}  // namespace
