// The run journal under write faults. The run line is on disk before the
// first record, so a run that cannot write it (or cannot cut a torn line off
// first) ends before it changes anything; a later line that cannot be written
// stops the run there, with whole records, the line not left half written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/io_faults.h"
#include "journal/journal.h"
#include "platform/dos.h"
#include "run/run_display.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr int ExitFatal = 2;
constexpr char ActionWrite[] = "cannot write run journal";
constexpr char ActionCutBack[] =
    "cannot cut back (a partial line is left at the end of) run journal";
constexpr char JournalError[] = "Error writing run journal!";

struct JournalFault {
    const char* name;
    IoOperation operation;  // on ZOVEK.LOG
    int nth;
    int error;
    int partialBytes;
    bool torn;           // the journal ends in a torn line when the run starts
    size_t recordsKept;  // of the run's three
    size_t linesKept;    // of the run's lines: run, three areas, end
    const char* action;
};

TEST(JournalFaults, AJournalLineThatCannotBeWrittenStopsTheRun) {
    // The writes of ZOVEK.LOG are one a line: 1 the run line, 2, 4 and 6 the
    // areas, 3 and 5 the skipped entries between them, 7 the end line; its
    // fsyncs are the run line's and the end line's.
    const JournalFault faults[] = {
        {"run line, disk full", IoOperation::Write, 1, ENOSPC, 0, false, 0, 0, ActionWrite},
        {"run line, half written", IoOperation::Write, 1, ENOSPC, 40, false, 0, 0, ActionWrite},
        {"run line, not on disk", IoOperation::FlushFile, 1, EIO, 0, false, 0, 0, ActionWrite},
        {"torn line, not cut off", IoOperation::Truncate, 1, EIO, 0, true, 0, 0, ActionCutBack},
        {"first area line", IoOperation::Write, 2, ENOSPC, 30, false, 1, 1, ActionWrite},
        {"last area line", IoOperation::Write, 6, EIO, 0, false, 3, 3, ActionWrite},
        {"a skip line", IoOperation::Write, 3, ENOSPC, 0, false, 1, 2, ActionWrite},
        {"end line", IoOperation::Write, 7, ENOSPC, 10, false, 3, 4, ActionWrite},
        {"end line, not on disk", IoOperation::FlushFile, 2, EIO, 0, false, 3, 4, ActionWrite},
    };
    const std::string earlier = RunStartLine("1", 0, "OLD.NA", "M", "/m", 0).Text() +
                                RunEndLine("1", JournalEndFinished, 0, 0, 0, nullptr).Text();
    for (const JournalFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        PreparedRun prepared = PrepareRun("fltjrnl", 1);
        const Installation& inst = prepared.installation;
        const std::string journalPath = inst.root + JournalFileName;
        const std::string before = earlier + (fault.torn ? "area\trun=1\tse" : "");
        WriteFile(journalPath, before);
        const std::string clean = CleanRunAreaFile(prepared);
        const TreeSnapshot snapshot = SnapshotTree(inst.root);
        const ChildResult run = RunZovekInProcess(inst.root, {"ECHOES.NA"}, [&] {
            InjectIoFault(fault.operation, JournalFileName, fault.nth, fault.error,
                          fault.partialBytes);
        });
        EXPECT_EQ(run.exitCode, ExitFatal);
        EXPECT_EQ(run.err, std::string("zovek: ") + fault.action + " ZOVEK.LOG (" + journalPath +
                               "): " + std::strerror(fault.error) + "\n");
        EXPECT_TRUE(run.exitScreen.HasLine(JournalError, AttrActivityError));
        if (fault.linesKept == 0) {
            EXPECT_TRUE(TreeDifferences(snapshot, SnapshotTree(inst.root)).empty());
            RemoveTree(inst.root);
            continue;
        }
        EXPECT_TRUE(AreaFileIsPrefixOf(ReadFile(inst.areasFile), clean, prepared.areaFileBytes,
                                       fault.recordsKept));
        const std::string journal = ReadFile(journalPath);
        EXPECT_EQ(journal.compare(0, before.size(), before), 0);
        std::vector<JournalRun> runs;
        std::vector<JournalSkip> skipped;
        std::string error;
        ASSERT_TRUE(ParseJournal(journal, &runs, &error, &skipped)) << error;
        EXPECT_TRUE(skipped.empty()) << journal;
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[1].areas.size(), fault.linesKept - 1);
        EXPECT_FALSE(runs[1].ended);
        RemoveTree(inst.root);
    }
}

// A ZOVEK.LOG that is no regular file of its own (a link, even to a journal;
// a FIFO; a directory) is refused before anything is written: the run ends
// as at a journal it cannot write, the link's target (a journal ending in a
// torn line) not cut, nothing appended.
TEST(JournalFaults, AJournalThatIsNoRegularFileOfItsOwnIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::string& journal, const std::string& root)> make;
        std::string reason;
    };
    const std::string tornJournal =
        RunStartLine("1", 0, "OLD.NA", "M", "/m", 0).Text() + "area\trun=1\tse";
    const Case cases[] = {
        {"a link to a journal",
         [&](const std::string& journal, const std::string& root) {
             WriteFile(root + "elsewhere.log", tornJournal);
             ASSERT_EQ(symlink("elsewhere.log", journal.c_str()), 0);
         },
         DosSymbolicLinkReason},
        {"a dangling link",
         [](const std::string& journal, const std::string& root) {
             ASSERT_EQ(symlink((root + "nowhere.log").c_str(), journal.c_str()), 0);
         },
         DosSymbolicLinkReason},
        {"a FIFO",
         [](const std::string& journal, const std::string&) {
             ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
         },
         DosNotRegularFileReason},
        {"a directory",
         [](const std::string& journal, const std::string&) {
             ASSERT_EQ(mkdir(journal.c_str(), 0700), 0);
         },
         std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedRun prepared = PrepareRun("jrnlink", 1);
        const Installation& inst = prepared.installation;
        const std::string journalPath = inst.root + JournalFileName;
        c.make(journalPath, inst.root);
        const TreeSnapshot snapshot = SnapshotTree(inst.root);
        const ChildResult run = RunZovekInProcess(inst.root, {"ECHOES.NA"});
        EXPECT_EQ(run.exitCode, ExitFatal);
        EXPECT_EQ(run.err, std::string("zovek: ") + ActionWrite + " ZOVEK.LOG (" + journalPath +
                               "): " + c.reason + "\n");
        EXPECT_TRUE(run.exitScreen.HasLine(JournalError, AttrActivityError));
        EXPECT_EQ(TreeDifferences(snapshot, SnapshotTree(inst.root)), std::vector<std::string>{});
        RemoveTree(inst.root);
    }
}

// A run that cannot tell MAREAS.DAT's size (a failed seek) cannot say what
// undo is to cut back to: it ends before its run line, nothing written.
TEST(JournalFaults, ARunThatCannotTellTheAreasFileSizeWritesNothing) {
    PreparedRun prepared = PrepareRun("jrnsize", 1);
    const Installation& inst = prepared.installation;
    const TreeSnapshot snapshot = SnapshotTree(inst.root);
    // MAREAS.DAT's seeks: 1 to the start for the template's read, 2 its size.
    const ChildResult run = RunZovekInProcess(
        inst.root, {"ECHOES.NA"}, [] { InjectIoFault(IoOperation::Seek, "MAREAS.DAT", 2, EIO); });
    EXPECT_EQ(run.exitCode, ExitFatal);
    const std::string action =
        "zovek: cannot tell the run journal the size of Telegard areas file ";
    EXPECT_EQ(run.err.rfind(action, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("MAREAS.DAT): Input/output error\n"), std::string::npos) << run.err;
    EXPECT_TRUE(run.exitScreen.HasLine(JournalError, AttrActivityError));
    EXPECT_EQ(TreeDifferences(snapshot, SnapshotTree(inst.root)), std::vector<std::string>{});
    RemoveTree(inst.root);
}

}  // namespace
