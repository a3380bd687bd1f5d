// MAREAS.DAT under write faults: every write of a run failing in turn, whole
// or short, with a full disk, an I/O error or a refused access.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/io_faults.h"
#include "run/run_display.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr char AreasFile[] = "MAREAS.DAT";
constexpr char WriteError[] = "Error writing Telegard areas file!";
constexpr unsigned FatalPause = 5;
constexpr int ExitFatal = 2;

struct WriteFault {
    int error;
    int partialBytes;
};
// A failure with nothing written, and short writes of one byte, half a record
// and all but the last byte.
constexpr WriteFault WriteFaults[] = {
    {ENOSPC, 0},
    {EIO, 1},
    {EACCES, 190},
    {ENOSPC, 379},
};

// The display's message, and one line on standard error naming MAREAS.DAT
// and the system's reason.
void ExpectFatalWriteError(const ChildResult& run, const std::string& root, int error) {
    EXPECT_EQ(run.err, "zovek: cannot write Telegard areas file tg/data/MAREAS.DAT (" + root +
                           "tg/data/MAREAS.DAT): " + std::strerror(error) + "\n");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, ExitFatal);
    EXPECT_FALSE(PausedFor(run, FatalPause));
    EXPECT_TRUE(run.exitScreen.HasLine(WriteError, AttrActivityError));
    EXPECT_EQ(run.out.find("Elapsed time"), std::string::npos);
}

TEST(AreaFileFaults, EveryWriteFailingLeavesWholeRecordsOfACleanRun) {
    PreparedRun counting = PrepareRun("fltcount", 1);
    const ChildResult counted = RunZovekInProcess(
        counting.installation.root, {"ECHOES.NA"}, {},
        [] { return std::to_string(IoOperationCount(IoOperation::Write, AreasFile)); });
    ASSERT_EQ(counted.exitCode, 0) << counted.out;
    // One write per record.
    const int writes = std::stoi(counted.note);
    ASSERT_EQ(writes, static_cast<int>(counting.added.size()));
    RemoveTree(counting.installation.root);

    for (int nth = 1; nth <= writes; ++nth) {
        for (const WriteFault& fault : WriteFaults) {
            SCOPED_TRACE("write " + std::to_string(nth) + " errno " + std::to_string(fault.error) +
                         " partial " + std::to_string(fault.partialBytes));
            PreparedRun prepared = PrepareRun("fltwrite", 1);
            const std::string clean = CleanRunAreaFile(prepared);
            const TreeSnapshot before = SnapshotTree(prepared.installation.root);
            const ChildResult run =
                RunZovekInProcess(prepared.installation.root, {"ECHOES.NA"}, [&] {
                    InjectIoFault(IoOperation::Write, AreasFile, nth, fault.error,
                                  fault.partialBytes);
                });
            ExpectFatalWriteError(run, prepared.installation.root, fault.error);
            const size_t kept = static_cast<size_t>(nth - 1);
            EXPECT_TRUE(AreaFileIsPrefixOf(ReadFile(prepared.installation.areasFile), clean,
                                           prepared.areaFileBytes, kept));
            const std::vector<std::string> basesMade(prepared.basePaths.begin(),
                                                     prepared.basePaths.begin() + nth - 1);
            EXPECT_EQ(TreeDifferences(before, SnapshotTree(prepared.installation.root)),
                      ExpectedDifferences(kept, basesMade,
                                          {std::begin(JamExtensions), std::end(JamExtensions)}));
            RemoveTree(prepared.installation.root);
        }
    }
}

// The append stream's close at the end of the run: the records were each
// flushed whole, and the failure is still reported.
TEST(AreaFileFaults, FailingFinalCloseIsReported) {
    PreparedRun prepared = PrepareRun("fltclose", 1);
    const std::string clean = CleanRunAreaFile(prepared);
    // The first close is that of the reading during the configuration load.
    const ChildResult run = RunZovekInProcess(prepared.installation.root, {"ECHOES.NA"}, [] {
        InjectIoFault(IoOperation::Close, AreasFile, 2, EIO);
    });
    ExpectFatalWriteError(run, prepared.installation.root, EIO);
    EXPECT_TRUE(AreaFileIsPrefixOf(ReadFile(prepared.installation.areasFile), clean,
                                   prepared.areaFileBytes, prepared.added.size()));
    RemoveTree(prepared.installation.root);
}

// An open that fails, for each file the run needs: nothing is written
// anywhere, the failure is reported where the run stands, and standard error
// says which file (as configured, and on the host) and why.
TEST(AreaFileFaults, FailingOpensWriteNothing) {
    struct OpenFault {
        const char* file;
        // MAREAS.DAT: 1 is the hold's open for appending (when it is refused,
        // the hold reads the file and the append fails on the display), 2 its
        // open for reading then. The run reads and appends through the hold.
        int nth;
        bool refusedBefore;  // the opens before the nth are refused too
        const char* message;
        bool onDisplay;
        const char* action;
        const char* dosPath;  // the host path is the same under the run's directory
    };
    const OpenFault faults[] = {
        {"zovek.dat", 1, false, "Error opening configuration!\n", false,
         "cannot open configuration file", "zovek.dat"},
        {"default.dat", 1, false, "Error opening defaults configuration!\n", false,
         "cannot open defaults configuration file", "default.dat"},
        {"CONFIG.TG", 1, false, "Error opening Telegard configuration!\n", false,
         "cannot open Telegard configuration", "tg/CONFIG.TG"},
        {AreasFile, 2, true, "Error opening Telegard areas file!\n", false,
         "cannot open Telegard areas file", "tg/data/MAREAS.DAT"},
        {"ECHOES.NA", 1, false, "Error opening echolist!", true, "cannot open echolist",
         "ECHOES.NA"},
        {AreasFile, 1, false, "Error opening Telegard areas file!", true,
         "cannot open Telegard areas file", "tg/data/MAREAS.DAT"},
        {"MAREAS.IDX", 1, false, "Error opening Telegard areas index!", true,
         "cannot open Telegard areas index", "tg/data/MAREAS.IDX"},
    };
    for (const OpenFault& fault : faults) {
        SCOPED_TRACE(std::string(fault.file) + " open #" + std::to_string(fault.nth));
        PreparedRun prepared = PrepareRun("fltopen", 1);
        const TreeSnapshot before = SnapshotTree(prepared.installation.root);
        const ChildResult run = RunZovekInProcess(prepared.installation.root, {"ECHOES.NA"}, [&] {
            for (int nth = fault.refusedBefore ? 1 : fault.nth; nth <= fault.nth; ++nth) {
                InjectIoFault(IoOperation::Open, fault.file, nth, EACCES);
            }
        });
        EXPECT_EQ(run.exitCode, ExitFatal);
        if (fault.onDisplay) {
            EXPECT_FALSE(PausedFor(run, FatalPause));
            EXPECT_TRUE(run.exitScreen.HasLine(fault.message, AttrActivityError));
        } else {
            EXPECT_NE(run.out.find(fault.message), std::string::npos) << run.out;
            EXPECT_TRUE(run.pauses.empty());
        }
        EXPECT_EQ(run.err, std::string("zovek: ") + fault.action + " " + fault.dosPath + " (" +
                               prepared.installation.root + fault.dosPath +
                               "): Permission denied\n");
        EXPECT_TRUE(TreeDifferences(before, SnapshotTree(prepared.installation.root)).empty());
        RemoveTree(prepared.installation.root);
    }
}

}  // namespace
