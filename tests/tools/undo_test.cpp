// zovekcfg undo after real runs of zovek: what it restores and removes, what
// it refuses (changing nothing), a killed run, an undo that stopped part-way,
// and the lock a run holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "host/host_io.h"
#include "host/io_faults.h"
#include "journal/journal.h"
#include "platform/dos.h"
#include "platform/test_seams.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"
#include "tools/zovekcfg/undo_plan.h"

namespace {

// The highest sequence number of the two seeded records. A run numbers its new areas from the next
// one up, and with records 1 and 2 taken the first new area is record 3. The sequences and record
// positions spelled out in the expected messages below follow from this value and from there being
// two seeded records.
constexpr uint32_t LastExistingSequence = 6;  // ALPHA gets 7, BETA 8, GAMMA 9
// The tail of the message about rebuilding Telegard's index. It serves for a search that must
// fail: undo leaves the message out when the index file is older than the run taken back.
constexpr char Reminder[] = "'INDEX BUILD ALL'\n";

// Builds the starting point of the tests: MAREAS.DAT with two records of 380 bytes, so 760 bytes,
// which is the size a full undo has to come back to. NOTES.TXT lies among the base files as a
// witness: a tree comparison shows at once if undo removes something in that directory that no run
// made.
Installation UndoInstallation(const std::string& label, const std::string& echolist) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.records = {MakeAreaRecord("First", "FIRST", 5),
                       MakeAreaRecord("Second", "SECOND", LastExistingSequence)};
    options.echolist = echolist;
    Installation inst = MakeInstallation(label, options);
    WriteFile(inst.baseDirectory + "NOTES.TXT", "the sysop's own\n");
    return inst;
}

ChildResult Undo(const Installation& inst, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"undo"};
    args.insert(args.end(), options.begin(), options.end());
    return RunZovekBinary(ZOVEKCFG_BINARY, inst.root, args);
}

// The tree without the journal, which every undo appends to.
TreeSnapshot FilesOf(const Installation& inst) {
    // Snapshot keys are paths relative to the directory given, so the journal in the root goes by
    // its bare name. Tests that must show the journal unchanged too take SnapshotTree directly
    // instead of this.
    TreeSnapshot tree = SnapshotTree(inst.root);
    tree.erase(JournalFileName);
    return tree;
}

// Reads the journal with the program's own parser, runs in file order. A journal that does not
// parse fails the test but still returns what was read, so callers check the size, or index with
// at(), before they rely on a run being there.
std::vector<JournalRun> Journal(const Installation& inst) {
    std::vector<JournalRun> runs;
    std::string error;
    EXPECT_TRUE(ParseJournal(ReadFile(inst.root + JournalFileName), &runs, &error)) << error;
    return runs;
}

// Sets the access and the modification time alike, in whole seconds. Undo weighs the index file's
// age against the run's time, so the tests place the index well before or well after the run
// instead of waiting for the clock.
void SetModified(const std::string& path, time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Looks for each part from the start of the text, so the parts may come in any order and overlap.
// Where order or adjacency matters, the caller joins the lines into one part, as with the record
// lines of ALPHA and BETA.
void ExpectContains(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << text;
    }
}

// A second undo is a no-op that says so.
void ExpectNothingLeftToUndo(const Installation& inst) {
    const ChildResult none = Undo(inst);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err,
              "zovekcfg: undo: no run to take back: every run of ZOVEK.LOG was taken back\n");
}

// Undo in this process, in the installation's root, with setup (faults, a
// table of host calls) done first and done (reading the counts of the fault
// table) once it ends: whether its check and its apply went through, its
// error, and its report once applied.
struct UndoneHere {
    bool checked = false;
    bool applied = false;
    UndoError error;
    std::string said;
};
UndoneHere UndoHere(const Installation& inst, const std::function<void()>& setup,
                    const std::function<void()>& done = {}) {
    const std::string previous = ChangeDirectory(inst.root);
    ResetPlatform();
    ClearIoFaults();
    setup();
    UndoneHere result;
    UndoPlan plan;
    result.checked = CheckUndo({inst.areasFile, inst.baseDirectory}, &plan, &result.error);
    result.applied = result.checked && ApplyUndo(&plan, &result.error);
    if (done) {
        done();
    }
    SetHostIo(nullptr);
    ReleaseUndo(&plan);
    if (result.applied) {
        ReportUndo(plan, false, [&result](const std::string& line) { result.said += line + "\n"; });
    }
    ResetPlatform();
    ClearIoFaults();
    ChangeDirectory(previous);
    return result;
}

constexpr char KeptStay[] =
    "Nothing was changed: every area left of the run stays, with its record and its whole "
    "base.\n";

// A later undo of a run whose kept areas hold mail, and its dry run, say the
// same: each kept area stays; and they change nothing, the journal neither.
void ExpectKeptAreasStay(const Installation& inst, const std::vector<std::string>& said) {
    const TreeSnapshot before = SnapshotTree(inst.root);
    const ChildResult dry = Undo(inst, {"--dry-run"});
    const ChildResult again = Undo(inst);
    for (const ChildResult* undo : {&dry, &again}) {
        EXPECT_EQ(undo->exitCode, 1) << undo->out << undo->err;
        EXPECT_EQ(undo->err, "");
        ExpectContains(undo->out, said);
        ExpectContains(undo->out, {KeptStay});
        EXPECT_EQ(undo->out.find("added after the run"), std::string::npos);
    }
    EXPECT_EQ(dry.out, again.out);
    EXPECT_TRUE(TreeDifferences(before, SnapshotTree(inst.root)).empty());
}

// Two runs are stacked, ALPHA and BETA as records 3 and 4, then GAMMA as record 5, with a snapshot
// before, between and after. Undo takes the newest run not yet taken back, so the first undo must
// lead to the middle snapshot and the second to the earliest one.
TEST(Undo, TakesBackTheLastRunThenTheOneBeforeIt) {
    const Installation inst = UndoInstallation("undo2", "ALPHA first\nBETA second\n");
    WriteFile(inst.root + "LATER.NA", "GAMMA third\n");
    // The index was built long before either run.
    SetModified(inst.indexFile, std::time(nullptr) - 3600);
    // The areas file is kept apart from the snapshots as well, so its bytes can be compared
    // directly and its length used in the expected text.
    const std::string originalAreas = ReadFile(inst.areasFile);
    const TreeSnapshot beforeRuns = FilesOf(inst);
    ASSERT_EQ(RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"}).exitCode, 0);
    const std::string afterFirstAreas = ReadFile(inst.areasFile);
    const TreeSnapshot afterFirst = FilesOf(inst);
    ASSERT_EQ(RunZovekBinary(ZOVEK_BINARY, inst.root, {"later.na"}).exitCode, 0);
    const TreeSnapshot afterSecond = FilesOf(inst);
    const std::string journalAfterRuns = ReadFile(inst.root + JournalFileName);

    // A dry run lists what it would do and changes nothing, the journal neither.
    const ChildResult dry = Undo(inst, {"--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    // The size named is the one the second run started from: two seeded records and two of the
    // first run, 4 * 380 = 1520 bytes. GAMMA's record is the fifth, and its JAM base accounts for
    // the 5 files.
    ExpectContains(dry.out, {"Would cut " + inst.areasFile + " back to " +
                                 std::to_string(afterFirstAreas.size()) +
                                 " bytes, taking off 1 record:\n"
                                 "  record 5, sequence 9, base GAMMA\n"
                                 "Would remove 5 files:\n  " +
                                 inst.baseDirectory + "GAMMA.JDT\n",
                             "Nothing was changed (--dry-run).\n"});
    // FilesOf leaves the journal out, so the journal gets a comparison of its own on the next
    // line. Together they show that the dry run wrote nothing, not even a note of its plan.
    EXPECT_TRUE(TreeDifferences(afterSecond, FilesOf(inst)).empty());
    EXPECT_EQ(ReadFile(inst.root + JournalFileName), journalAfterRuns);

    const ChildResult second = Undo(inst);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    // The index is an hour older than the run, so it cannot list GAMMA, and there is nothing to
    // rebuild it for. A reminder here would send the sysop to run INDEX.EXE for no reason.
    EXPECT_EQ(second.out.find(Reminder), std::string::npos) << second.out;
    EXPECT_EQ(ReadFile(inst.areasFile), afterFirstAreas);
    EXPECT_TRUE(TreeDifferences(afterFirst, FilesOf(inst)).empty());

    // Once the index was built after the first run, it may list its areas.
    SetModified(inst.indexFile, std::time(nullptr) + 60);
    // With the index dated a minute ahead it counts as built after the first run, whatever the
    // seconds the runs took. This undo therefore has to print the reminder which the one before
    // had to leave out.
    const ChildResult first = Undo(inst);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    // Two areas of five files each make the 10 files. The two record lines form one part, which
    // also checks that they are listed in file order with nothing between them.
    ExpectContains(first.out, {"  record 3, sequence 7, base ALPHA\n"
                               "  record 4, sequence 8, base BETA\n",
                               "Removed 10 files:\n", "The run is taken back.\n",
                               "Be sure to run Telegard's INDEX.EXE utility with the following "
                               "command line:\n'INDEX BUILD ALL'\n"});
    EXPECT_EQ(ReadFile(inst.areasFile), originalAreas);
    EXPECT_TRUE(TreeDifferences(beforeRuns, FilesOf(inst)).empty());

    for (const JournalRun& run : Journal(inst)) {
        EXPECT_TRUE(run.undone) << run.echolist;
    }
    ExpectNothingLeftToUndo(inst);
    RemoveTree(inst.root);
}

// Run twice, the second run adds nothing: undo takes back that empty run
// first and says whose the areas are, so the sysop is not left believing them
// gone; the next undo takes them back.
TEST(Undo, ARunThatAddedNothingNamesTheRunWhoseAreasStay) {
    // The same echolist is run twice. The second run finds both areas there already, so it
    // journals a run with no areas, and that run is the newest when undo looks for one to take
    // back.
    const Installation inst = UndoInstallation("undoempty", "ALPHA first\nBETA second\n");
    const std::string originalAreas = ReadFile(inst.areasFile);
    ASSERT_EQ(RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"}).exitCode, 0);
    const std::string afterFirstAreas = ReadFile(inst.areasFile);
    ASSERT_EQ(RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"}).exitCode, 0);
    // A precondition for the rest: the second run left MAREAS.DAT byte for byte as it was. The
    // journal nevertheless gained a run, which the size check below confirms.
    ASSERT_EQ(ReadFile(inst.areasFile), afterFirstAreas);
    const std::vector<JournalRun> runs = Journal(inst);
    ASSERT_EQ(runs.size(), 2u);

    // The expected note takes the start time from the parsed journal, since that changes with each
    // execution of the test. It names runs[0], the earlier run that did add the 2 areas, although
    // runs[1] is the one being taken back.
    const std::string note = "  it added no areas to " + inst.areasFile +
                             "\n  (the areas are the earlier run's, of " + runs[0].started +
                             " on ECHOES.NA, which added 2 areas: they stay; run zovekcfg undo "
                             "again to take them back)\n";
    const ChildResult empty = Undo(inst);
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    ExpectContains(empty.out, {note, "The run is taken back.\n"});
    EXPECT_EQ(ReadFile(inst.areasFile), afterFirstAreas);

    // With the empty run marked as undone, the next undo reaches the run that added the areas. The
    // note about an earlier run must be gone, as this run's own records are now the ones cut off.
    const ChildResult first = Undo(inst);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out.find("the areas are the earlier run's"), std::string::npos) << first.out;
    EXPECT_EQ(ReadFile(inst.areasFile), originalAreas);
    ExpectNothingLeftToUndo(inst);
    RemoveTree(inst.root);
}

// Whatever is not as the run left it is named, and nothing changes: not
// MAREAS.DAT, no file, not the journal.
TEST(Undo, RefusesWhatTheRunDidNotLeaveAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(const Installation&)> change;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"a base file removed",
         [](const Installation& inst) {
             ASSERT_EQ(unlink((inst.baseDirectory + "ALPHA.JHR").c_str()), 0);
         },
         {"ALPHA.JHR, a file of base ALPHA the run made, is gone"}},
        {"a record appended after the run's",
         [](const Installation& inst) {
             // Stamped as a later run stamps it: the next number, made after the run.
             MessageAreaRecord later = MakeAreaRecord("Later", "LATER", 9);
             later.creationTime = FixedClockTime;
             WriteFile(inst.areasFile, ReadFile(inst.areasFile) + RecordBytes(later));
         },
         {"record 5 (sequence 9, base LATER) of " + std::string("/"),
          "follows the records the run journalled"}},
        {"a run's record changed",
         [](const Installation& inst) {
             std::string bytes = ReadFile(inst.areasFile);
             bytes.replace(3 * MessageAreaRecordSize, MessageAreaRecordSize,
                           RecordBytes(MakeAreaRecord("Other", "OTHER", 8)));
             WriteFile(inst.areasFile, bytes);
         },
         {"record 4 (sequence 8, base OTHER) of",
          "is not the run's area there (sequence 8, base BETA)"}},
        {"a run's record removed",
         [](const Installation& inst) {
             WriteFile(inst.areasFile,
                       ReadFile(inst.areasFile).substr(0, 3 * MessageAreaRecordSize));
         },
         {"holds 3 records, fewer than the 4 the run left"}},
        // MAREAS.DAT back at its size before the run is no run taken back
        // already.
        {"the two older areas deleted in Telegard",
         [](const Installation& inst) {
             WriteFile(inst.areasFile, ReadFile(inst.areasFile).substr(2 * MessageAreaRecordSize));
         },
         {"holds 2 records, fewer than the 4 the run left"}},
        {"a damaged MAREAS.DAT",
         [](const Installation& inst) {
             WriteFile(inst.areasFile, ReadFile(inst.areasFile) + "z");
         },
         {"is damaged: its 1521 bytes"}},
        {"the configuration leading to another MAREAS.DAT",
         [](const Installation& inst) {
             std::filesystem::copy(inst.dataDirectory, inst.root + "tg/other");
             WriteFile(inst.systemDirectory + "CONFIG.TG", ConfigTgBytes("tg/other/"));
         },
         {"the run added its areas to " + std::string("/"), "but the configuration leads to "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Installation inst = UndoInstallation("undorf", "ALPHA first\nBETA second\n");
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        c.change(inst);
        const TreeSnapshot before = SnapshotTree(inst.root);
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"--dry-run"}, std::vector<std::string>{}}) {
            const ChildResult undo = Undo(inst, options);
            EXPECT_EQ(undo.exitCode, 1) << undo.out;
            ExpectContains(undo.err, c.named);
            ExpectContains(undo.err, {"; nothing was changed\n"});
            EXPECT_EQ(undo.out, "");
        }
        EXPECT_TRUE(TreeDifferences(before, SnapshotTree(inst.root)).empty());
        RemoveTree(inst.root);
    }
}

// The hold is taken in the test's own process and undo runs in another, as happens when a sysop
// calls undo while zovek is at work. Once the hold is released, the same undo must succeed, which
// shows that the refusal was due to the hold and left the run ready to be taken back.
TEST(Undo, RefusedWhileAnotherProgramHoldsMareasDat) {
    const Installation inst = UndoInstallation("undolk", "ALPHA first\n");
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const TreeSnapshot before = SnapshotTree(inst.root);
    ASSERT_EQ(DosHoldExclusive(inst.areasFile.c_str()), 0);  // as a run holds it
    const ChildResult held = Undo(inst);
    DosReleaseHold();
    EXPECT_EQ(held.exitCode, 1);
    EXPECT_EQ(held.err, "zovekcfg: undo: cannot hold Telegard areas file " + inst.areasFile +
                            ": another program holds the file (is zovek running?); nothing was "
                            "changed\n");
    EXPECT_TRUE(TreeDifferences(before, SnapshotTree(inst.root)).empty());
    EXPECT_EQ(Undo(inst).exitCode, 0);
    RemoveTree(inst.root);
}

// A run killed at a chosen host call: the child's calls go through a table
// that kills it at the nth open or write of a file whose name ends so.
struct KillPoint {
    // True counts opens, false counts writes. The other kind of call on the same file passes
    // through uncounted.
    bool onOpen;
    const char* fileName;
    // Counted from 1 over the calls that match both kind and name. The run writes MAREAS.DAT once
    // for each area it adds, so 3 there means GAMMA's record, after those of ALPHA and BETA.
    int nth;
    size_t tornBytes = 0;  // a write killed after its first bytes reached the file
};
// KillingOpen and KillingWrite receive nothing but the arguments of the call they stand in for, so
// the chosen point and the count reach them through these globals. RunKilledAt sets them in the
// child before the run begins.
KillPoint killPoint;
int killSeen;
HostIo killingIo;

// Tells whether this call is the one to die at. The order of the conditions matters: the length is
// checked before the pointer is moved back by the name's length, which could otherwise point
// before the path, and the counter goes up last, so calls of another kind or on other files do not
// use up the count. Letter case must match, as the test with lower-case extensions relies on.
bool KillsHere(bool open, const char* hostPath) {
    const size_t length = std::strlen(hostPath);
    const size_t nameLength = std::strlen(killPoint.fileName);
    return open == killPoint.onOpen && length >= nameLength &&
           std::strcmp(hostPath + length - nameLength, killPoint.fileName) == 0 &&
           ++killSeen == killPoint.nth;
}
// Dies before the open is passed on, so the file named is never created. SIGKILL cannot be caught,
// so the program gets no chance to tidy up or to note its end in the journal.
int KillingOpen(const char* hostPath, int flags, mode_t permissions) {
    if (KillsHere(true, hostPath)) {
        raise(SIGKILL);
    }
    return PosixHostIo().open(hostPath, flags, permissions);
}
ssize_t KillingWrite(int fd, const char* hostPath, const void* bytes, size_t length) {
    if (KillsHere(false, hostPath)) {
        // With tornBytes set, that many bytes go to the file before the signal, and no more than
        // the call had to write. With 100 of a 380-byte record, MAREAS.DAT ends at 1520 + 100 =
        // 1620 bytes. With 0 nothing of this write arrives.
        if (killPoint.tornBytes != 0) {
            PosixHostIo().write(fd, hostPath, bytes, std::min(length, killPoint.tornBytes));
        }
        raise(SIGKILL);
    }
    return PosixHostIo().write(fd, hostPath, bytes, length);
}

// The callback runs in the child, after which the run proceeds with the table it has set. The
// table starts as a copy of the real one, so calls other than open and write behave as usual, and
// it is a global because SetHostIo is handed its address, which must still be valid after the
// callback has returned.
ChildResult RunKilledAt(const Installation& inst, KillPoint point) {
    return RunZovekInProcess(inst.root, {"echoes.na"}, [point] {
        killPoint = point;
        killSeen = 0;
        killingIo = PosixHostIo();
        killingIo.open = KillingOpen;
        killingIo.write = KillingWrite;
        SetHostIo(&killingIo);
    });
}

TEST(Undo, TakesBackAKilledRunAndLeavesTheFilesItNeverJournalled) {
    struct Case {
        const char* what;
        KillPoint point;
        std::string recordLine;  // of GAMMA, whose area line never got written
        bool gammaLeft;          // GAMMA.JDT stays, named as left in place
    };
    // The three kills leave MAREAS.DAT at 1520, 1620 and 1900 bytes: without GAMMA's record, with
    // 100 bytes of it, and with all of it. In the last case GAMMA.JDT exists too, as it is created
    // before GAMMA.JDX. Undo has to come back to 760 bytes from each.
    const Case cases[] = {
        {"killed before GAMMA's record", {false, "MAREAS.DAT", 3}, "", false},
        // The host cuts a write that SIGKILL interrupts at a page boundary.
        {"killed inside the write of GAMMA's record",
         {false, "MAREAS.DAT", 3, 100},
         "  and 100 bytes of the record the run was writing when it was stopped\n",
         false},
        {"killed while creating GAMMA's base",
         {true, "GAMMA.JDX", 1},
         "  record 5, sequence 9, base GAMMA (not journalled: the run stopped adding it)\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // DELTA stands after GAMMA, so the run dies with work still ahead of it and nothing of
        // DELTA must show up anywhere.
        const Installation inst =
            UndoInstallation("undokl", "ALPHA first\nBETA second\nGAMMA third\nDELTA fourth\n");
        const std::string originalAreas = ReadFile(inst.areasFile);
        const TreeSnapshot beforeRun = FilesOf(inst);
        const ChildResult run = RunKilledAt(inst, c.point);
        // Without this check a kill point that was never reached would go unnoticed, as the run
        // would simply finish. The next two lines pin down the state wanted: a run with no end
        // noted, and area lines for ALPHA and BETA alone.
        ASSERT_EQ(run.signal, SIGKILL) << run.err;
        ASSERT_FALSE(Journal(inst).at(0).ended);
        ASSERT_EQ(Journal(inst).at(0).areas.size(), 2u);

        const ChildResult undo = Undo(inst);
        EXPECT_EQ(undo.exitCode, 0) << undo.err;
        // The line about GAMMA is joined to BETA's, so it has to follow directly. GAMMA was never
        // journalled, and undo can claim its record or its torn piece only because that comes
        // right after the last journalled record.
        std::string expected = "  record 4, sequence 8, base BETA\n" + c.recordLine;
        ExpectContains(undo.out, {"(stopped part-way):\n", expected, "Removed 10 files:\n"});
        EXPECT_EQ(ReadFile(inst.areasFile), originalAreas);
        // The 10 files removed are those of ALPHA and BETA. GAMMA.JDT has no journal line to prove
        // whose it is, so undo names it and leaves it, and it must be the single difference from
        // the tree before the run.
        const std::vector<std::string> left = TreeDifferences(beforeRun, FilesOf(inst));
        if (c.gammaLeft) {
            ExpectContains(undo.out, {"Left in place, as the journal does not prove the run made "
                                      "them (remove them if they are the run's):\n  " +
                                      inst.baseDirectory + "GAMMA.JDT\n"});
            EXPECT_EQ(left, std::vector<std::string>{"created msgbase/GAMMA.JDT"});
        } else {
            EXPECT_EQ(undo.out.find("Left in place"), std::string::npos) << undo.out;
            EXPECT_TRUE(left.empty());
        }
        RemoveTree(inst.root);
    }

    // A record a sysop added by hand after a killed run, numbered and dated as
    // the run's next would be, is not the run's: its bytes are not the
    // template's.
    {
        // The run is stopped before any byte of GAMMA's record, so MAREAS.DAT ends at 1520 bytes
        // and the record added by hand takes position 5, just where GAMMA's would have been.
        // Cutting it off would destroy the sysop's own area.
        const Installation inst = UndoInstallation("undohm", "ALPHA first\nBETA second\nGAMMA t\n");
        ASSERT_EQ(RunKilledAt(inst, {false, "MAREAS.DAT", 3}).signal, SIGKILL);
        MessageAreaRecord hand = MakeAreaRecord("By hand", "HAND", 9);
        hand.creationTime = static_cast<uint32_t>(std::time(nullptr));
        WriteFile(inst.areasFile, ReadFile(inst.areasFile) + RecordBytes(hand));
        const TreeSnapshot before = SnapshotTree(inst.root);
        const ChildResult undo = Undo(inst);
        EXPECT_EQ(undo.exitCode, 1);
        ExpectContains(undo.err, {"record 5 (sequence 9, base HAND) of",
                                  "follows the records the run journalled and is not the run's"});
        EXPECT_TRUE(TreeDifferences(before, SnapshotTree(inst.root)).empty());
        RemoveTree(inst.root);
    }

    // A record after the one the killed run was adding is not the run's.
    const Installation inst = UndoInstallation("undokr", "ALPHA first\nBETA second\nGAMMA t\n");
    ASSERT_EQ(RunKilledAt(inst, {true, "GAMMA.JDX", 1}).signal, SIGKILL);
    // GAMMA's unjournalled record is whole at position 5, and LATER's becomes record 6. An
    // interrupted run can have left one such record, at the very end of the file; with another
    // behind it, undo no longer claims it and names record 5, the first one past the journalled
    // ones.
    WriteFile(inst.areasFile,
              ReadFile(inst.areasFile) + RecordBytes(MakeAreaRecord("Later", "LATER", 10)));
    const TreeSnapshot before = SnapshotTree(inst.root);
    const ChildResult undo = Undo(inst);
    EXPECT_EQ(undo.exitCode, 1);
    ExpectContains(undo.err, {"record 5 (sequence 9, base GAMMA) of", "is not the run's"});
    EXPECT_TRUE(TreeDifferences(before, SnapshotTree(inst.root)).empty());
    RemoveTree(inst.root);
}

// With more than one spelling of a base file's name on disk, undo names the
// one a case-blind lookup of the run finds: the run's own, the first in byte
// order, wherever the directory lists it.
TEST(Undo, NamesTheSpellingTheRunMadeAmongOthers) {
    const Installation inst = UndoInstallation("undosp", "ALPHA first\nBETA second\nGAMMA t\n");
    // The setting makes the run create GAMMA.jdt in place of GAMMA.JDT, and so the kill point
    // below is spelled with a lower-case extension.
    WriteFile(inst.root + "zovek.ini", "[bases]\nextensions = lower\n");
    ASSERT_EQ(RunKilledAt(inst, {true, "GAMMA.jdx", 1}).signal, SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(inst.baseDirectory + "GAMMA.jdt"));
    // Upper-case letters sort before lower-case ones, so GAMMA.jdt comes first in byte order:
    // GAMMa.jdt differs from it at the fifth letter, and the others begin with a small g or have a
    // small a as second letter. The name gamma.JDT shows that an upper-case extension does not
    // outweigh the first letter.
    for (const char* other : {"gamma.jdt", "Gamma.jdt", "gAMMA.jdt", "GAMMa.jdt", "gamma.JDT"}) {
        WriteFile(inst.baseDirectory + other, "not the run's\n");
    }
    const ChildResult undo = Undo(inst, {"--dry-run"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    // The closing line is part of the expected text and follows GAMMA.jdt directly, so a further
    // spelling listed after it would fail the test.
    ExpectContains(undo.out, {"(remove them if they are the run's):\n  " + inst.baseDirectory +
                              "GAMMA.jdt\nNothing was changed"});
    RemoveTree(inst.root);
}

// An undo that fails at one step says so; the next undo finishes the work.
// A file by the name of a removed one but for its case is not the run's.
TEST(Undo, AnUndoThatStoppedPartWayIsFinishedByTheNext) {
    struct Case {
        IoOperation operation;
        const char* fileName;
        int nth;
        std::vector<std::string> said;
        std::string finishing;  // what the second undo says it found done
    };
    // The steps in order: the plan noted, the files moved aside and removed,
    // MAREAS.DAT cut and flushed, the undone line noted.
    const std::string again = "; run zovekcfg undo again to finish";
    const Case cases[] = {
        {IoOperation::Write,
         "ZOVEK.LOG",
         1,
         {"cannot note in ZOVEK.LOG what undo is about to do: ", "; nothing was changed"},
         "Removed 10 files:\n"},
        {IoOperation::Rename,
         "BETA.JDX",
         1,
         {"cannot move ", "BETA.JDX aside to remove it: Input/output error" + again},
         "ALPHA.JDT (gone already)\n"},
        {IoOperation::Unlink,
         "ALPHA.JDX",
         1,
         {"cannot remove ", "ALPHA.JDX (moved aside as ", "): Input/output error" + again},
         "Removed 10 files:\n"},
        {IoOperation::Truncate,
         "MAREAS.DAT",
         1,
         {"cannot cut ", " back to 760 bytes: Input/output error" + again},
         "ALPHA.JDT (gone already)\n"},
        {IoOperation::FlushFile,
         "MAREAS.DAT",
         1,
         {"cannot flush ",
          " to disk after cutting it back to 760 bytes: Input/output error" + again},
         "is cut back (to 760 bytes) already\n"},
        {IoOperation::Write,
         "ZOVEK.LOG",
         2,
         {"cannot note in ZOVEK.LOG that the run is taken back: ",
          "; MAREAS.DAT is cut back and the files are removed" + again},
         "is cut back (to 760 bytes) already\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileName) + " #" + std::to_string(c.nth));
        const Installation inst = UndoInstallation("undoin", "ALPHA first\nBETA second\n");
        const std::string originalAreas = ReadFile(inst.areasFile);
        const TreeSnapshot beforeRun = FilesOf(inst);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        const TreeSnapshot afterRun = SnapshotTree(inst.root);

        const UndoneHere undo =
            UndoHere(inst, [&c] { InjectIoFault(c.operation, c.fileName, c.nth, EIO); });
        ASSERT_TRUE(undo.checked) << UndoErrorText(undo.error);
        EXPECT_FALSE(undo.applied);
        ExpectContains(UndoErrorText(undo.error), c.said);
        if (c.nth == 1 && c.operation == IoOperation::Write) {
            EXPECT_TRUE(TreeDifferences(afterRun, SnapshotTree(inst.root)).empty());
        }
        const bool alphaGone = !FileExists(inst.baseDirectory + "ALPHA.JDT");
        if (alphaGone) {
            WriteFile(inst.baseDirectory + "alpha.jdt", "someone else's");
        }

        const ChildResult finish = Undo(inst);
        EXPECT_EQ(finish.exitCode, 0) << finish.err;
        ExpectContains(finish.out, {c.finishing});
        EXPECT_EQ(ReadFile(inst.areasFile), originalAreas);
        EXPECT_EQ(TreeDifferences(beforeRun, FilesOf(inst)),
                  alphaGone ? std::vector<std::string>{"created msgbase/alpha.jdt"}
                            : std::vector<std::string>{});
        const std::vector<JournalRun> runs = Journal(inst);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].undone);
        const std::string journal = ReadFile(inst.root + JournalFileName);
        EXPECT_EQ(journal.find("undone\t"), journal.rfind("undone\t"));  // noted once
        EXPECT_EQ(journal.find("undoing\t"), journal.rfind("undoing\t"));
        RemoveTree(inst.root);
    }
}

// The journal with one field of one line replaced (lines numbered from 1),
// and the line's check taken off.
void EditJournal(const Installation& inst, size_t lineNumber, const std::string& key,
                 const std::string& value) {
    std::string text = ReadFile(inst.root + JournalFileName);
    size_t start = 0;
    for (size_t i = 1; i < lineNumber; ++i) {
        start = text.find('\n', start) + 1;
    }
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    const size_t field = line.find("\t" + key + "=");
    ASSERT_NE(field, std::string::npos) << line;
    const size_t valueStart = field + key.size() + 2;
    const size_t valueEnd = std::min(line.find('\t', valueStart), line.size());
    // Its check is worked out anew, as a hand that knows the format would (a
    // CRC proves no author; without one, after the checked lines before it,
    // the line reads as damaged).
    const size_t check = line.find("\tcrc=");
    if (check != std::string::npos) {
        line.erase(check);
    }
    line.replace(valueStart, valueEnd - valueStart, value);
    line = WithJournalCheck(line);
    line.pop_back();  // its LF
    text.replace(start, end - start, line);
    WriteFile(inst.root + JournalFileName, text);
}

// A journal line edited to name a file outside the message base directory,
// or one that is no base file of its area, refuses the whole undo with its
// line number, and nothing anywhere is removed: the empty files outside match
// the hash of the empty files the run made.
TEST(Undo, RefusesJournalLinesThatNameOtherFiles) {
    struct Case {
        const char* what;
        const char* key;  // of ALPHA's area line, the journal's second
        std::string value;
        std::string named;
    };
    const Installation inst = UndoInstallation("undohl", "ALPHA first\nBETA second\n");
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const std::string outside = inst.root + "outside/";
    std::filesystem::create_directory(outside);
    for (const char* extension : JamExtensions) {
        std::filesystem::copy_file(inst.baseDirectory + "ALPHA" + extension,
                                   outside + "ALPHA" + extension);
    }
    WriteFile(outside + "x.lock", "");
    std::filesystem::create_directory_symlink(outside, inst.baseDirectory + "link");
    const std::string journal = ReadFile(inst.root + JournalFileName);
    const std::string notHere = " is not base ALPHA in the message base directory ";
    const Case cases[] = {
        {"a directory outside", "host", outside + "ALPHA", outside + "ALPHA" + notHere},
        {"a path through ..", "host", inst.baseDirectory + "../outside/ALPHA", notHere},
        {"a link out of the directory", "host", inst.baseDirectory + "link/ALPHA", notHere},
        {"another area's base", "host", inst.baseDirectory + "BETA", notHere},
        {"a file of no base", "files", "x.lock:0:cbf29ce484222325",
         "'x.lock' is no file of a JAM base"},
        {"a path for an extension", "files", "/../../outside/x.lock:0:cbf29ce484222325",
         "is no file of a JAM base"},
        {"a file listed twice", "files", ".JDT:0:cbf29ce484222325,.jdt:0:cbf29ce484222325",
         "'.jdt' is no file of a JAM base, or one it lists twice"},
        {"a path for a base name", "base", "../outside/ALPHA",
         "'../outside/ALPHA' is no base name of an area"},
        {"another format", "format", "squish", "'.JDT' is no file of a Squish base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(inst.root + JournalFileName, journal);
        EditJournal(inst, 2, c.key, c.value);
        const TreeSnapshot before = SnapshotTree(inst.root);
        const ChildResult undo = Undo(inst);
        EXPECT_EQ(undo.exitCode, 1) << undo.out;
        ExpectContains(undo.err,
                       {"zovekcfg: undo: ZOVEK.LOG line 2: ", c.named, "; nothing was changed\n"});
        EXPECT_TRUE(TreeDifferences(before, SnapshotTree(inst.root)).empty());
    }
    RemoveTree(inst.root);
}

// Numbers of the journal at and past their limits are damaged lines, left
// out (and the lines of their run with them), or refused against MAREAS.DAT,
// never a read outside the file.
TEST(Undo, RefusesJournalNumbersOutOfRange) {
    struct Case {
        size_t line;  // 1: the run line, 2: ALPHA's area line
        const char* key;
        const char* value;
        std::string named;
    };
    const std::string notRecords =
        "bytes before the run, not a whole number of 380-byte records "
        "within its 1520; nothing was changed";
    const Case cases[] = {
        {1, "size", "18446744073709551236",
         "line 1 is left out: a run line's size is out of range"},
        {1, "size", "18446744069909551616",
         "line 1 is left out: a run line's size is out of range"},
        {1, "size", "18446744073709551616",
         "line 1 is left out: a run line needs an id and a size"},
        {1, "size", "9223372036854775600", "held 9223372036854775600 " + notRecords},
        {1, "size", "379", "held 379 " + notRecords},
        {1, "size", "1140", "holds 4 records, fewer than the 5 the run left"},
        {2, "seq", "4294967296", "line 2 is left out: an area line needs a sequence number"},
        {2, "seq", "4294967303", "line 2 is left out: an area line needs a sequence number"},
        {2, "seq", "4294967295", "record 3 (sequence 7, base ALPHA) of " + std::string("/")},
        {2, "files", ".JDT:4294967296:cbf29ce484222325",
         "line 2 is left out: an area line needs a sequence number and well-formed files"},
    };
    const Installation inst = UndoInstallation("undonr", "ALPHA first\nBETA second\n");
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const std::string journal = ReadFile(inst.root + JournalFileName);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        WriteFile(inst.root + JournalFileName, journal);
        EditJournal(inst, c.line, c.key, c.value);
        const TreeSnapshot before = SnapshotTree(inst.root);
        const ChildResult undo = Undo(inst);
        EXPECT_EQ(undo.exitCode, 1) << undo.out;
        ExpectContains(undo.err, {c.named, "; nothing was changed\n"});
        EXPECT_TRUE(TreeDifferences(before, SnapshotTree(inst.root)).empty());
    }
    RemoveTree(inst.root);
}

// For one area this gives the full sentence, for more just its beginning. The count therefore
// decides both the wording and how much of the line is checked.
std::string KeptLine(size_t count) {
    return count == 1 ? "Kept 1 area, its record and its whole base, as its base changed since "
                        "the run (an area whose base holds mail stays):\n"
                      : "Kept " + std::to_string(count) + " areas";
}

// A base that changed since the run stays whole, and so does its area's
// record, moved down over the run's others; the rest is taken back, and a
// second undo finds nothing left to do.
TEST(Undo, KeepsAChangedBaseWithItsRecordAndTakesBackTheRest) {
    struct Case {
        const char* what;
        const char* kept;   // the base kept
        const char* other;  // the base taken back
        const char* file;   // changed, in the kept base
        size_t position;    // the kept area's record, as the run left MAREAS.DAT
        uint32_t sequence;
        std::string named;
    };
    const Case cases[] = {
        {"a message tossed into the second area", "BETA", "ALPHA", "BETA.JDT", 4, 8,
         "BETA.JDT is not as the run made it: it holds 4 bytes, the run made 0"},
        {"the first area's base changed in place", "ALPHA", "BETA", "ALPHA.MSI", 3, 7,
         "ALPHA.MSI is not as the run made it: its bytes differ from those the run wrote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Installation inst = UndoInstallation("undokp", "ALPHA first\nBETA second\n");
        const std::string original = ReadFile(inst.areasFile);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        const std::string keptRecord =
            ReadFile(inst.areasFile)
                .substr((c.position - 1) * MessageAreaRecordSize, MessageAreaRecordSize);
        std::string changed = ReadFile(inst.baseDirectory + c.file);
        if (changed.empty()) {
            changed = "mail";
        } else {
            changed[0] = static_cast<char>(changed[0] ^ 1);
        }
        WriteFile(inst.baseDirectory + c.file, changed);

        const ChildResult undo = Undo(inst);
        EXPECT_EQ(undo.exitCode, 0) << undo.err;
        ExpectContains(undo.out, {"taking off 1 record:\n", KeptLine(1),
                                  "  sequence " + std::to_string(c.sequence) + ", base " + c.kept +
                                      ": " + inst.baseDirectory,
                                  c.named, "Removed 5 files:\n",
                                  "The run is taken back but for the areas kept.\n"});
        EXPECT_EQ(ReadFile(inst.areasFile), original + keptRecord);
        EXPECT_EQ(ReadFile(inst.baseDirectory + c.file), changed);
        for (const char* extension : JamExtensions) {
            EXPECT_TRUE(FileExists(inst.baseDirectory + c.kept + extension)) << extension;
            EXPECT_FALSE(FileExists(inst.baseDirectory + c.other + extension)) << extension;
        }
        const std::vector<JournalRun> runs = Journal(inst);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].undone);
        EXPECT_EQ(runs[0].kept, std::vector<uint32_t>{c.sequence});
        EXPECT_FALSE(runs[0].TakenBack());

        ExpectKeptAreasStay(inst, {KeptLine(1), c.named});
        RemoveTree(inst.root);
    }
}

// A message tossed in after the check, as undo moves the file aside: the
// file is found changed there, goes back under its name with the rest of its
// base, and the area is kept; the rest is taken back.
HostIo tossingIo;
int TossingRename(int dirFd, const char* dirPath, const char* fromName, const char* toName) {
    if (std::strcmp(fromName, "BETA.JDT") == 0 && std::strstr(toName, ".zovek-undo-") != nullptr) {
        WriteFile(std::string(dirPath) + "/" + fromName, "mail");
    }
    return PosixHostIo().renameAt(dirFd, dirPath, fromName, toName);
}

TEST(Undo, AMessageTossedAsUndoRemovesTheBaseKeepsIt) {
    const Installation inst = UndoInstallation("undots", "ALPHA first\nBETA second\n");
    const std::string original = ReadFile(inst.areasFile);
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const std::string betaRecord =
        ReadFile(inst.areasFile).substr(3 * MessageAreaRecordSize, MessageAreaRecordSize);

    const UndoneHere undo = UndoHere(inst, [] {
        tossingIo = PosixHostIo();
        tossingIo.renameAt = TossingRename;
        SetHostIo(&tossingIo);
    });
    ASSERT_TRUE(undo.applied) << UndoErrorText(undo.error);

    ExpectContains(undo.said, {KeptLine(1),
                               "BETA.JDT is not as the run made it: it holds 4 bytes, the "
                               "run made 0 (a message tossed into base BETA changes it), "
                               "found as undo went to remove it\n",
                               "Removed 5 files:\n"});
    EXPECT_EQ(ReadFile(inst.areasFile), original + betaRecord);
    EXPECT_EQ(ReadFile(inst.baseDirectory + "BETA.JDT"), "mail");
    for (const char* extension : JamExtensions) {
        EXPECT_TRUE(FileExists(inst.baseDirectory + "BETA" + extension)) << extension;
        EXPECT_FALSE(FileExists(inst.baseDirectory + "ALPHA" + extension)) << extension;
    }
    for (const auto& entry : std::filesystem::directory_iterator(inst.baseDirectory)) {
        EXPECT_EQ(entry.path().filename().string().find(".zovek-undo-"), std::string::npos);
    }
    ExpectKeptAreasStay(inst, {"  sequence 8, base BETA: " + inst.baseDirectory + "BETA.JDT"});
    RemoveTree(inst.root);
}

// An undo killed at a chosen host call once its plan is noted.
struct UndoKill {
    IoOperation operation;  // Rename (on the new name), Unlink, Truncate or Write
    const char* fileName;
    int nth;
    size_t tornBytes = 0;  // of a write: what reached the file
};
UndoKill undoKill;
int undoKillSeen;
HostIo undoKillingIo;

bool UndoKillsHere(IoOperation operation, const char* hostPath) {
    const std::string path = hostPath;
    const std::string tail = undoKill.fileName;
    return operation == undoKill.operation && path.size() >= tail.size() &&
           path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
           ++undoKillSeen == undoKill.nth;
}
int UndoKillingRename(int dirFd, const char* dirPath, const char* fromName, const char* toName) {
    if (UndoKillsHere(IoOperation::Rename, toName)) {
        raise(SIGKILL);
    }
    return PosixHostIo().renameAt(dirFd, dirPath, fromName, toName);
}
int UndoKillingUnlink(int dirFd, const char* dirPath, const char* name) {
    if (UndoKillsHere(IoOperation::Unlink, name)) {
        raise(SIGKILL);
    }
    return PosixHostIo().unlinkAt(dirFd, dirPath, name);
}
int UndoKillingTruncate(int fd, const char* hostPath, off_t length) {
    if (UndoKillsHere(IoOperation::Truncate, hostPath)) {
        raise(SIGKILL);
    }
    return PosixHostIo().truncate(fd, hostPath, length);
}
ssize_t UndoKillingWrite(int fd, const char* hostPath, const void* bytes, size_t length) {
    if (UndoKillsHere(IoOperation::Write, hostPath)) {
        if (undoKill.tornBytes != 0) {
            PosixHostIo().write(fd, hostPath, bytes, std::min(length, undoKill.tornBytes));
        }
        raise(SIGKILL);
    }
    return PosixHostIo().write(fd, hostPath, bytes, length);
}

// The signal that ended the undo, in a child; 0 when it was not killed.
int UndoKilledAt(const Installation& inst, UndoKill kill) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(inst.root.c_str()) != 0) {
            _exit(1);
        }
        ResetPlatform();
        ClearIoFaults();
        undoKill = kill;
        undoKillSeen = 0;
        undoKillingIo = PosixHostIo();
        undoKillingIo.renameAt = UndoKillingRename;
        undoKillingIo.unlinkAt = UndoKillingUnlink;
        undoKillingIo.truncate = UndoKillingTruncate;
        undoKillingIo.write = UndoKillingWrite;
        SetHostIo(&undoKillingIo);
        UndoPlan plan;
        UndoError error;
        if (CheckUndo({inst.areasFile, inst.baseDirectory}, &plan, &error)) {
            ApplyUndo(&plan, &error);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// An undo killed anywhere after its plan is finished by the next, which
// carries out the plan: the same files gone, the same record kept.
TEST(Undo, AnUndoKilledAfterItsPlanIsFinishedByTheNext) {
    struct Case {
        const char* what;
        UndoKill kill;
    };
    const Case cases[] = {
        {"killed moving the first file aside", {IoOperation::Rename, "ALPHA.JDT", 1}},
        {"killed moving ALPHA's third file aside", {IoOperation::Rename, "ALPHA.MSI", 1}},
        {"killed between ALPHA's removals", {IoOperation::Unlink, "ALPHA.MSI", 1}},
        {"killed moving the kept record down", {IoOperation::Write, "MAREAS.DAT", 1, 100}},
        {"killed cutting MAREAS.DAT", {IoOperation::Truncate, "MAREAS.DAT", 1}},
        {"killed noting the undone line", {IoOperation::Write, "ZOVEK.LOG", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GAMMA is kept (a message tossed in), its record moved down to 3.
        const Installation inst =
            UndoInstallation("undokp", "ALPHA first\nBETA second\nGAMMA third\n");
        const std::string original = ReadFile(inst.areasFile);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        const std::string gammaRecord =
            ReadFile(inst.areasFile).substr(4 * MessageAreaRecordSize, MessageAreaRecordSize);
        WriteFile(inst.baseDirectory + "GAMMA.JDT", "mail");
        const TreeSnapshot gammaBase = SnapshotTree(inst.baseDirectory);

        ASSERT_EQ(UndoKilledAt(inst, c.kill), SIGKILL);
        const std::string journal = ReadFile(inst.root + JournalFileName);
        ASSERT_NE(journal.find("undoing\t"), std::string::npos);

        const ChildResult finish = Undo(inst);
        EXPECT_EQ(finish.exitCode, 0) << finish.err;
        ExpectContains(finish.out, {"  sequence 9, base GAMMA: ", "The run is taken back but for"});
        EXPECT_EQ(ReadFile(inst.areasFile), original + gammaRecord);
        TreeSnapshot expected;
        for (const auto& [name, entry] : gammaBase) {
            if (name.rfind("GAMMA", 0) == 0 || name == "NOTES.TXT") {
                expected[name] = entry;
            }
        }
        EXPECT_EQ(TreeDifferences(expected, SnapshotTree(inst.baseDirectory)),
                  std::vector<std::string>{});
        const std::vector<JournalRun> runs = Journal(inst);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].undone);
        EXPECT_EQ(runs[0].kept, std::vector<uint32_t>{9});
        RemoveTree(inst.root);
    }
}

// Other names of a base file: the one in the other letter case beside it (a
// link some installations add for native tossers) goes with it; one
// elsewhere keeps the bytes and is named.
// Other names of a base file in the base directory go with it: the
// lower-case extensions export tells the sysop to link (ln NAME.JHR
// NAME.jhr), the name all in lower case, any other name; one elsewhere keeps
// the bytes and is named.
TEST(Undo, RemovesTheOtherNamesOfAFileInItsDirectoryAndNamesThoseElsewhere) {
    const Installation inst = UndoInstallation("undoln", "ALPHA first\n");
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const TreeSnapshot before = SnapshotTree(inst.baseDirectory);
    for (const char* extension : JamExtensions) {
        const std::string file = inst.baseDirectory + "ALPHA" + extension;
        const std::string lower = inst.baseDirectory + "ALPHA" + AsciiLowerCopy(extension);
        ASSERT_EQ(link(file.c_str(), lower.c_str()), 0) << lower;
    }
    const std::string header = inst.baseDirectory + "ALPHA.JHR";
    ASSERT_EQ(link(header.c_str(), (inst.baseDirectory + "alpha.jhr").c_str()), 0);
    ASSERT_EQ(link(header.c_str(), (inst.baseDirectory + "COPY.LNK").c_str()), 0);
    ASSERT_EQ(link(header.c_str(), (inst.root + "kept.jhr").c_str()), 0);
    const std::string bytes = ReadFile(header);

    const ChildResult undo = Undo(inst);
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    const std::string& dir = inst.baseDirectory;
    ExpectContains(undo.out,
                   {"Removed 12 files:\n",
                    "  " + dir + "ALPHA.JDT\n  " + dir + "ALPHA.jdt (another name of ALPHA.JDT)\n",
                    "  " + header + "\n  " + dir + "ALPHA.jhr (another name of ALPHA.JHR)\n  " +
                        dir + "COPY.LNK (another name of ALPHA.JHR)\n  " + dir +
                        "alpha.jhr (another name of ALPHA.JHR)\n"
                        "  (1 more names of ALPHA.JHR elsewhere keep its bytes)\n",
                    "The run is taken back.\n"});
    TreeSnapshot notes = before;
    for (auto it = notes.begin(); it != notes.end();) {
        it = it->first == "NOTES.TXT" ? std::next(it) : notes.erase(it);
    }
    EXPECT_TRUE(TreeDifferences(notes, SnapshotTree(inst.baseDirectory)).empty());
    EXPECT_EQ(ReadFile(inst.root + "kept.jhr"), bytes);
    RemoveTree(inst.root);
}

// The readers never follow a ZOVEK.LOG that is a link, and undo appends
// nothing through one: each refuses it, and the journal it names is left as
// it is.
TEST(Undo, ReadersRefuseAJournalThatIsALink) {
    const Installation inst = UndoInstallation("undolink", "ALPHA first\n");
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const std::string journal = inst.root + JournalFileName;
    ASSERT_EQ(rename(journal.c_str(), (inst.root + "real.log").c_str()), 0);
    ASSERT_EQ(symlink("real.log", journal.c_str()), 0);
    const TreeSnapshot before = SnapshotTree(inst.root);
    const std::vector<std::vector<std::string>> readers = {
        {"undo"},
        {"undo", "--dry-run"},
        {"export", "--tosser", "areasbbs"},
        {"areafix", "--uplink", "2:2/0", "--from", "2:2/1", "--text"},
    };
    for (const std::vector<std::string>& reader : readers) {
        SCOPED_TRACE(reader[0] + (reader.size() > 1 ? " " + reader[1] : ""));
        const ChildResult read = RunZovekBinary(ZOVEKCFG_BINARY, inst.root, reader);
        EXPECT_EQ(read.exitCode, 1) << read.out;
        ExpectContains(read.err, {DosSymbolicLinkReason});
        EXPECT_TRUE(TreeDifferences(before, SnapshotTree(inst.root)).empty());
    }
    RemoveTree(inst.root);
}

// A run line the readers cannot understand (a run that wrote no size, as an
// older zovek did after a failed seek) is left out with the lines of its
// run, each named; the runs after it are read and taken back as ever.
TEST(Undo, ADamagedRunIsLeftOutAndTheNextRunTakenBack) {
    const Installation inst = UndoInstallation("undodmg", "ALPHA first\n");
    const std::string damaged =
        RunStartLine("1", 0, "OLD.NA", "tg/data/MAREAS.DAT", inst.areasFile, -1).Text() +
        RunEndLine("1", JournalEndFinished, 0, 0, 0, nullptr).Text();
    WriteFile(inst.root + JournalFileName, damaged);
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const ChildResult exported =
        RunZovekBinary(ZOVEKCFG_BINARY, inst.root, {"export", "--tosser", "areasbbs"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.out.find("ALPHA"), std::string::npos) << exported.out;
    ExpectContains(exported.err,
                   {"ZOVEK.LOG line 1 is left out: a run line needs an id and a size\n",
                    "ZOVEK.LOG line 2 is left out: it belongs to a run whose own line is left "
                    "out\n"});
    const ChildResult undo = Undo(inst);
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 2u);
    EXPECT_FALSE(FileExists(inst.baseDirectory + "ALPHA.JHR"));
    RemoveTree(inst.root);
}

TEST(Undo, NothingToUndoAndBadUse) {
    const Installation inst = UndoInstallation("undobu", "ALPHA first\n");
    struct Case {
        const char* journal;  // null: none
        std::vector<std::string> options;
        int exitCode;
        std::string said;  // on standard error, or standard output with exit code 0
    };
    const Case cases[] = {
        {nullptr,
         {},
         1,
         "zovekcfg: undo: no run to take back: there is no ZOVEK.LOG in the "
         "current directory\n"},
        {"run\tsize=1\n",
         {},
         1,
         "ZOVEK.LOG line 1 is left out: a run line needs an id and a size; "
         "nothing was changed\n"},
        // A run killed right after it made the journal.
        {"", {}, 1, "zovekcfg: undo: no run to take back: ZOVEK.LOG holds no run\n"},
        {nullptr, {"extra"}, 2, "zovekcfg: undo: takes no arguments ('extra')\n"},
        {nullptr, {"--dry-run=yes"}, 2, "zovekcfg: undo: --dry-run takes no value\n"},
        {nullptr, {"--help"}, 0, "Usage: zovekcfg undo [--dry-run] [--network NAME]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        if (c.journal != nullptr) {
            WriteFile(inst.root + JournalFileName, c.journal);
        } else {
            unlink((inst.root + JournalFileName).c_str());
        }
        const ChildResult undo = Undo(inst, c.options);
        EXPECT_EQ(undo.exitCode, c.exitCode);
        ExpectContains(c.exitCode == 0 ? undo.out : undo.err, {c.said});
    }
    // A line longer than any the programs write is refused, not read whole.
    WriteFile(inst.root + JournalFileName, std::string(JournalLineMost + 1, 'x'));
    const ChildResult endless = Undo(inst);
    EXPECT_EQ(endless.exitCode, 1);
    ExpectContains(endless.err, {"ZOVEK.LOG: line 1: longer than 16 MiB, not a journal line; "
                                 "nothing was changed\n"});
    RemoveTree(inst.root);
}

// The dry run and the undo after it, in the same words: what the one would
// do is what the other did.
std::string AsDone(std::string dry) {
    for (const auto& [would, did] : {std::pair<std::string, std::string>{"Would cut ", "Cut "},
                                     {"Would keep ", "Kept "},
                                     {"Would remove ", "Removed "}}) {
        for (size_t at = dry.find("\n" + would); at != std::string::npos;
             at = dry.find("\n" + would, at + 1)) {
            dry.replace(at + 1, would.size(), did);
        }
    }
    const std::string last = "Nothing was changed (--dry-run).\n";
    const size_t end = dry.rfind(last);
    return end == std::string::npos ? dry : dry.substr(0, end);
}

ChildResult Zovekcfg(const Installation& inst, const std::vector<std::string>& args) {
    return RunZovekBinary(ZOVEKCFG_BINARY, inst.root, args);
}

// A message tossed into one base of three: undo keeps that area, with its
// record and base, and it stays an area of its run for every reader: export
// of the last run, of --all and of --run 1, areafix of --all and --run 1, and
// preview's reasons; a later undo and its dry run say it stays and change
// nothing.
TEST(Undo, AnAreaKeptForItsMailStaysAnAreaOfItsRunForEveryReader) {
    const Installation inst = UndoInstallation("undo34", "ALPHA first\nBETA second\nGAMMA third\n");
    const std::string original = ReadFile(inst.areasFile);
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const std::string betaRecord =
        ReadFile(inst.areasFile).substr(3 * MessageAreaRecordSize, MessageAreaRecordSize);
    WriteFile(inst.baseDirectory + "BETA.JDT", "mail");

    const ChildResult dry = Undo(inst, {"--dry-run"});
    const ChildResult undo = Undo(inst);
    ASSERT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(AsDone(dry.out), undo.out.substr(0, undo.out.rfind("The run is taken back")));
    ExpectContains(undo.out, {"taking off 2 records:\n  record 3, sequence 7, base ALPHA\n"
                              "  record 5, sequence 9, base GAMMA\n",
                              KeptLine(1), "Removed 10 files:\n"});
    EXPECT_EQ(ReadFile(inst.areasFile), original + betaRecord);
    EXPECT_FALSE(Journal(inst).at(0).TakenBack());

    const std::string line = "EchoArea BETA " + inst.baseDirectory + "BETA -b Jam";
    for (const std::vector<std::string>& which :
         {std::vector<std::string>{}, {"--all"}, {"--run", "1"}}) {
        std::vector<std::string> args = {"export", "--tosser", "fidoconfig", "--uplink",
                                         "2:200/108"};
        args.insert(args.end(), which.begin(), which.end());
        const ChildResult exported = Zovekcfg(inst, args);
        EXPECT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_EQ(exported.out.substr(0, line.size() + 1), line + " ") << exported.out;
        EXPECT_EQ(exported.out.find("ALPHA"), std::string::npos) << exported.out;
        EXPECT_EQ(exported.out.find("GAMMA"), std::string::npos) << exported.out;
    }
    for (const std::vector<std::string>& which :
         {std::vector<std::string>{"--all"}, {"--run", "1"}}) {
        std::vector<std::string> args = {"areafix", "--uplink",    "2:200/108",
                                         "--from",  "2:200/108.7", "--text"};
        args.insert(args.end(), which.begin(), which.end());
        const ChildResult request = Zovekcfg(inst, args);
        EXPECT_EQ(request.exitCode, 0) << request.err;
        EXPECT_NE(request.out.find("\n+BETA\n"), std::string::npos) << request.out;
        EXPECT_EQ(request.out.find("+ALPHA"), std::string::npos) << request.out;
    }
    const ChildResult preview = Zovekcfg(inst, {"preview", "echoes.na"});
    EXPECT_NE(preview.out.find("added by an earlier run for BETA, the same echo"),
              std::string::npos)
        << preview.out;

    ExpectKeptAreasStay(inst, {KeptLine(1), "  sequence 8, base BETA: " + inst.baseDirectory +
                                                "BETA.JDT is not as the run made it: it holds 4 "
                                                "bytes, the run made 0"});
    EXPECT_EQ(ReadFile(inst.areasFile), original + betaRecord);

    // Once the mail is gone from the base, the next undo takes the area back,
    // also when it is killed part-way and finished by another.
    WriteFile(inst.baseDirectory + "BETA.JDT", "");
    ASSERT_EQ(UndoKilledAt(inst, {IoOperation::Rename, "BETA.JHR", 1}), SIGKILL);
    const ChildResult last = Undo(inst);
    EXPECT_EQ(last.exitCode, 0) << last.err;
    ExpectContains(last.out, {"taking off 1 record:\n  record 3, sequence 8, base BETA\n",
                              "Removed 5 files:\n", "The run is taken back.\n"});
    EXPECT_EQ(ReadFile(inst.areasFile), original);
    EXPECT_TRUE(Journal(inst).at(0).TakenBack());
    ExpectNothingLeftToUndo(inst);
    RemoveTree(inst.root);
}

// A lock of the base, held by the test process as a tosser holds it; the
// descriptor stays open until it is released.
struct HeldBase {
    int fd = -1;
    ~HeldBase() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

bool HoldBase(const std::string& path, short type, off_t length, HeldBase* held) {
    held->fd = open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
    if (held->fd < 0 || length < 0) {
        return held->fd >= 0;
    }
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_len = length;
    return fcntl(held->fd, F_SETLK, &lock) == 0;
}

// A base a tosser holds (its write lock on the first byte of the header or
// data file, as crashmail and smapi take it around a write; smapi's read lock
// over every file of a base it has open; the header open in crashmail
// between two messages) is kept with its record, and undo says why; the rest
// is taken back, and once the tosser lets go the next undo takes that area
// back too.
TEST(Undo, KeepsABaseATosserHoldsAndSaysWhy) {
    struct Case {
        const char* what;
        uint16_t format;
        const char* file;
        short type;
        off_t length;  // -1: opened, not locked
        const char* said;
    };
    const Case cases[] = {
        {"JAM, written into", BaseFormatJam, ".JHR", F_WRLCK, 1,
         "ALPHA.JHR is locked: a tosser is writing into base ALPHA"},
        {"JAM, open in smapi", BaseFormatJam, ".JHR", F_RDLCK, 0,
         "ALPHA.JHR is locked: a tosser is writing into base ALPHA"},
        {"JAM, open in crashmail", BaseFormatJam, ".JHR", F_RDLCK, -1,
         "ALPHA.JHR is open in another program, which may toss into base ALPHA"},
        {"Squish, written into", BaseFormatSquish, ".SQD", F_WRLCK, 1,
         "ALPHA.SQD is locked: a tosser is writing into base ALPHA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallationOptions options;
        options.relativeDirectories = true;
        options.baseFormat = c.format;
        options.records = {MakeAreaRecord("First", "FIRST", 5),
                           MakeAreaRecord("Second", "SECOND", 6)};
        options.echolist = "ALPHA first\nBETA second\n";
        const Installation inst = MakeInstallation("undotl", options);
        const std::string original = ReadFile(inst.areasFile);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        const std::string alphaRecord =
            ReadFile(inst.areasFile).substr(2 * MessageAreaRecordSize, MessageAreaRecordSize);
        const TreeSnapshot alphaBase = SnapshotTree(inst.baseDirectory);
        {
            HeldBase held;
            ASSERT_TRUE(HoldBase(inst.baseDirectory + "ALPHA" + c.file, c.type, c.length, &held));
            const ChildResult dry = Undo(inst, {"--dry-run"});
            const ChildResult undo = Undo(inst);
            EXPECT_EQ(undo.exitCode, 0) << undo.err;
            EXPECT_EQ(AsDone(dry.out), undo.out.substr(0, undo.out.rfind("The run is taken back")));
            ExpectContains(undo.out, {"Kept 1 area, its record and its whole base, as its base "
                                      "may hold mail (an area whose base holds mail stays):\n"
                                      "  sequence 7, base ALPHA: " +
                                          inst.baseDirectory + c.said + "\n",
                                      "The run is taken back but for the areas kept.\n"});
        }
        EXPECT_EQ(ReadFile(inst.areasFile), original + alphaRecord);
        for (const auto& [name, entry] : alphaBase) {
            EXPECT_EQ(FileExists(inst.baseDirectory + name), name.rfind("BETA", 0) != 0) << name;
        }
        const ChildResult after = Undo(inst);
        EXPECT_EQ(after.exitCode, 0) << after.err;
        EXPECT_EQ(ReadFile(inst.areasFile), original);
        RemoveTree(inst.root);
    }
}

// A base whose lock cannot be taken (a file system without record locks,
// say) is kept as well: nothing tells that no tosser writes into it.
TEST(Undo, KeepsABaseWhoseLockCannotBeTaken) {
    const Installation inst = UndoInstallation("undonl", "ALPHA first\nBETA second\n");
    const std::string original = ReadFile(inst.areasFile);
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const std::string alphaRecord =
        ReadFile(inst.areasFile).substr(2 * MessageAreaRecordSize, MessageAreaRecordSize);
    const UndoneHere undo =
        UndoHere(inst, [] { InjectIoFault(IoOperation::LockRecord, "ALPHA.JHR", 1, ENOLCK); });
    ASSERT_TRUE(undo.applied) << UndoErrorText(undo.error);
    ExpectContains(undo.said, {"  sequence 7, base ALPHA: " + inst.baseDirectory +
                               "ALPHA.JHR cannot be locked (No locks available): a tosser may be "
                               "writing into base ALPHA\n"});
    EXPECT_EQ(ReadFile(inst.areasFile), original + alphaRecord);
    EXPECT_TRUE(FileExists(inst.baseDirectory + "ALPHA.JHR"));
    RemoveTree(inst.root);
}

// The check holds on to the lock it took of each base whose area goes, as
// far as the process may have descriptors open (all but 128 of them), and
// the removal goes on under it; past that, the removal locks the base again.
// In a child, its limit of descriptors lowered: how often each base of the
// two was locked, ALPHA's count in the tens.
int LocksTakenWithin(const Installation& inst, rlim_t descriptors) {
    const pid_t pid = fork();
    if (pid == 0) {
        const struct rlimit limit = {descriptors, descriptors};
        if (chdir(inst.root.c_str()) != 0 ||
            (descriptors != RLIM_INFINITY && setrlimit(RLIMIT_NOFILE, &limit) != 0)) {
            _exit(1);
        }
        ResetPlatform();
        ClearIoFaults();
        UndoPlan plan;
        UndoError error;
        const bool applied = CheckUndo({inst.areasFile, inst.baseDirectory}, &plan, &error) &&
                             ApplyUndo(&plan, &error);
        ReleaseUndo(&plan);
        constexpr int Tens = 10;
        _exit(applied ? Tens * IoOperationCount(IoOperation::LockRecord, "ALPHA.JHR") +
                            IoOperationCount(IoOperation::LockRecord, "BETA.JHR")
                      : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Undo, TheRemovalGoesOnUnderTheCheckLockAsFarAsDescriptorsAllow) {
    struct Case {
        rlim_t descriptors;
        int locks;
    };
    const Case cases[] = {
        {RLIM_INFINITY, 11},  // as the process was started: each lock held on
        {129, 12},            // room for one
        {128, 22},            // none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptors);
        const Installation inst = UndoInstallation("undohl", "ALPHA first\nBETA second\n");
        const std::string original = ReadFile(inst.areasFile);
        const TreeSnapshot beforeRun = FilesOf(inst);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        EXPECT_EQ(LocksTakenWithin(inst, c.descriptors), c.locks);
        EXPECT_EQ(ReadFile(inst.areasFile), original);
        EXPECT_TRUE(TreeDifferences(beforeRun, FilesOf(inst)).empty());
        RemoveTree(inst.root);
    }
}

// The lease of the base's lock file, as undo took it last.
std::string leasedName;
int leasedFd = -1;
HostIo leaseWatchingIo;
pid_t tosser = -1;

int WatchedLease(int fd, const char* hostPath) {
    if (EndsWithIgnoringCase(hostPath, leasedName)) {
        leasedFd = fd;
    }
    return PosixHostIo().takeLease(fd, hostPath);
}

// A tosser that comes between undo's check of ALPHA and its removal: as the
// first file is moved aside it opens the header, takes the write lock as
// smapi's waitlock does (waiting for it), and writes a message.
int TosserComesIn(int dirFd, const char* dirPath, const char* fromName, const char* toName) {
    if (tosser < 0 && std::strcmp(fromName, "ALPHA.JDT") == 0) {
        const std::string header = std::string(dirPath) + "/ALPHA.JHR";
        tosser = fork();
        if (tosser == 0) {
            for (int fd = 3; fd < 1024; ++fd) {
                close(fd);  // none of undo's: its lease and lock are its own
            }
            const int fd = open(header.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_len = 1;
            const bool written = fd >= 0 && fcntl(fd, F_SETLKW, &lock) == 0 &&
                                 lseek(fd, 0, SEEK_END) >= 0 && write(fd, "mail", 4) == 4;
            _exit(written ? 0 : 1);
        }
        // On until the tosser waits for undo; without a lease, after a while.
        constexpr int Polls = 10000;
        for (int i = 0; i < Polls && fcntl(leasedFd, F_GETLEASE) == F_WRLCK; ++i) {
            usleep(1000);
        }
    }
    return PosixHostIo().renameAt(dirFd, dirPath, fromName, toName);
}

TEST(Undo, ATosserThatComesBetweenTheCheckAndTheRemovalFindsTheBaseWhole) {
    const Installation inst = UndoInstallation("undotc", "ALPHA first\nBETA second\n");
    const std::string original = ReadFile(inst.areasFile);
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    const std::string alphaRecord =
        ReadFile(inst.areasFile).substr(2 * MessageAreaRecordSize, MessageAreaRecordSize);
    const std::string header = ReadFile(inst.baseDirectory + "ALPHA.JHR");

    tosser = -1;
    const UndoneHere undo = UndoHere(inst, [] {
        leasedName = "ALPHA.JHR";
        leaseWatchingIo = PosixHostIo();
        leaseWatchingIo.takeLease = WatchedLease;
        leaseWatchingIo.renameAt = TosserComesIn;
        SetHostIo(&leaseWatchingIo);
    });
    ASSERT_TRUE(undo.applied) << UndoErrorText(undo.error);
    ASSERT_GT(tosser, 0);
    int status = 0;
    ASSERT_EQ(waitpid(tosser, &status, 0), tosser);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ExpectContains(undo.said, {"  sequence 7, base ALPHA: " + inst.baseDirectory +
                               "ALPHA.JHR was opened by another program, which may toss into base "
                               "ALPHA, found as undo went to remove it\n"});
    EXPECT_EQ(ReadFile(inst.baseDirectory + "ALPHA.JHR"), header + "mail");
    EXPECT_EQ(ReadFile(inst.areasFile), original + alphaRecord);
    EXPECT_FALSE(FileExists(inst.baseDirectory + "BETA.JHR"));
    RemoveTree(inst.root);
}

// MAREAS.DAT or the message base directory replaced by a link to a copy
// while undo goes: undo works on what it held and opened, and the copy is
// left as it was.
std::function<void()> swap;
HostIo swappingIo;
int SwapAtFirstRename(int dirFd, const char* dirPath, const char* fromName, const char* toName) {
    if (swap) {
        swap();
        swap = nullptr;
    }
    return PosixHostIo().renameAt(dirFd, dirPath, fromName, toName);
}

// A reader (zovekcfg areas, preview, export) holds MAREAS.DAT with a shared
// lock for a moment: undo waits for it, as a run does, and goes through; a
// run's hold (an exclusive lock) refuses the undo at once, after one look.
int readerLock = -1;  // the reader's descriptor, closed at undo's first look
int sharedLooks = 0;
HostIo readerSeam;
int LookingLockShared(int fd, const char* hostPath) {
    const int result = PosixHostIo().lockShared(fd, hostPath);
    if (EndsWithIgnoringCase(hostPath, "MAREAS.DAT")) {
        ++sharedLooks;
        if (readerLock >= 0) {
            close(readerLock);  // the reader's moment is over once undo has met it
            readerLock = -1;
        }
    }
    return result;
}

TEST(Undo, WaitsForAReaderAndNotForARun) {
    struct Case {
        const char* holder;
        int lock;
        bool checked;
    };
    const Case cases[] = {{"a reader", LOCK_SH, true}, {"a run", LOCK_EX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        const Installation inst = UndoInstallation("undordr", "ALPHA first\n");
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        const int holder = open(inst.areasFile.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, c.lock | LOCK_NB), 0);
        readerLock = c.lock == LOCK_SH ? holder : -1;
        sharedLooks = 0;
        const UndoneHere undo = UndoHere(inst, [] {
            readerSeam = PosixHostIo();
            readerSeam.lockShared = LookingLockShared;
            SetHostIo(&readerSeam);
        });
        EXPECT_EQ(undo.checked, c.checked) << UndoErrorText(undo.error);
        if (c.lock == LOCK_EX) {
            EXPECT_EQ(sharedLooks, 1) << "asked again after a run's hold";
            ExpectContains(UndoErrorText(undo.error), {"another program holds the file"});
            close(holder);
        } else {
            EXPECT_GE(sharedLooks, 1);
            EXPECT_EQ(readerLock, -1);
        }
        RemoveTree(inst.root);
    }
}

TEST(Undo, WorksOnTheFilesItHoldsWhenTheirPathsLeadElsewhere) {
    struct Case {
        const char* what;
        std::string path;   // from the root
        std::string moved;  // where the file undo holds is afterwards
        std::string copy;   // the copy the path leads to afterwards
    };
    const Case cases[] = {
        {"MAREAS.DAT", "tg/data/MAREAS.DAT", "tg/data/MAREAS.DAT.REAL", "tg/data/OTHER.DAT"},
        {"the base directory", "msgbase", "msgbase.real", "decoy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Installation inst = UndoInstallation("undosw", "ALPHA first\nBETA second\n");
        const std::string original = ReadFile(inst.areasFile);
        const TreeSnapshot beforeRun = SnapshotTree(inst.baseDirectory);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        const std::string afterRun = ReadFile(inst.areasFile);
        const TreeSnapshot afterRunBases = SnapshotTree(inst.baseDirectory);

        std::filesystem::copy(inst.root + c.path, inst.root + c.copy);
        const UndoneHere undo = UndoHere(inst, [&] {
            swap = [&] {
                const std::string path = inst.root + c.path;
                ASSERT_EQ(rename(path.c_str(), (inst.root + c.moved).c_str()), 0);
                ASSERT_EQ(symlink((inst.root + c.copy).c_str(), path.c_str()), 0);
            };
            swappingIo = PosixHostIo();
            swappingIo.renameAt = SwapAtFirstRename;
            SetHostIo(&swappingIo);
        });
        EXPECT_TRUE(undo.applied) << UndoErrorText(undo.error);
        if (c.copy == "decoy") {
            EXPECT_TRUE(TreeDifferences(beforeRun, SnapshotTree(inst.root + c.moved)).empty());
            EXPECT_TRUE(TreeDifferences(afterRunBases, SnapshotTree(inst.root + c.copy)).empty());
        } else {
            EXPECT_EQ(ReadFile(inst.root + c.moved), original);
            EXPECT_EQ(ReadFile(inst.root + c.copy), afterRun);
        }
        RemoveTree(inst.root);
    }
}

// A file of a base's name beside the run's, in any letter case and with any
// of its format's extensions, that the run did not make (a tosser that opens
// lower-case names makes a base of its own there and tosses into it) keeps
// the area; another name of the run's own file does not, nor a file of
// another format's extension.
TEST(Undo, KeepsABaseWithFilesOfItsNameThatTheRunDidNotMake) {
    struct Case {
        const char* file;
        bool linked;  // a hard link to the run's file of that extension
        bool kept;
    };
    const Case cases[] = {
        {"alpha.jhr", false, true}, {"Alpha.JDT", false, true},  {"ALPHA.jlr", false, true},
        {"alpha.jdt", true, false}, {"ALPHA.SQD", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Installation inst = UndoInstallation("undooc", "ALPHA first\nBETA second\n");
        const std::string original = ReadFile(inst.areasFile);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        const std::string alphaRecord =
            ReadFile(inst.areasFile).substr(2 * MessageAreaRecordSize, MessageAreaRecordSize);
        const std::string other = inst.baseDirectory + c.file;
        if (c.linked) {
            const std::string own =
                inst.baseDirectory + "ALPHA" + AsciiUpperCopy(std::string(c.file).substr(5));
            ASSERT_EQ(link(own.c_str(), other.c_str()), 0);
        } else {
            WriteFile(other, "a tosser's own\n");
        }
        const ChildResult dry = Undo(inst, {"--dry-run"});
        const ChildResult undo = Undo(inst);
        EXPECT_EQ(undo.exitCode, 0) << undo.err;
        EXPECT_EQ(AsDone(dry.out), undo.out.substr(0, undo.out.rfind("The run is taken back")));
        EXPECT_EQ(ReadFile(inst.areasFile), c.kept ? original + alphaRecord : original);
        EXPECT_EQ(FileExists(inst.baseDirectory + "ALPHA.JHR"), c.kept);
        EXPECT_EQ(FileExists(other), !c.linked);
        if (c.kept) {
            ExpectContains(undo.out, {"  sequence 7, base ALPHA: " + other +
                                      " is a file of base ALPHA that the run did not make (a "
                                      "tosser may have made a base of its own there, and tossed "
                                      "into it)\n"});
        }
        RemoveTree(inst.root);
    }
}

// A base file that cannot be read (EIO, ENOSPC) is no mail: undo stops,
// before anything is changed when the check read it, with the base put back
// whole when the removal read it again; the next undo goes through.
// The times of last write of the files of a base set seconds from now, at
// nanoseconds into the second: 0 as a file system that keeps whole seconds
// leaves them.
void SetBaseWritten(const Installation& inst, const std::string& base, time_t seconds,
                    long nanoseconds) {
    const struct timespec when = {std::time(nullptr) + seconds, nanoseconds};
    const struct timespec times[2] = {when, when};
    for (const char* extension : JamExtensions) {
        const std::string path = inst.baseDirectory + base + extension;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
}

// The removal reads a file again only where its status does not show it as
// the check read it (the same file, size and time of last write): a time
// kept in whole seconds, or one too close to the check's own, cannot show a
// later write of the same size (a time later than the check's, from a
// server's clock, is as close).
TEST(Undo, TheRemovalReadsAgainOnlyWhatTheStatusCannotShowUnchanged) {
    constexpr time_t Hour = 3600;
    struct Case {
        const char* what;
        time_t seconds;
        long nanoseconds;
        int reads;  // of the two bases' header and MSI files
    };
    const Case cases[] = {
        {"written an hour ago, to the nanosecond", -Hour, 123456789, 4},
        {"written an hour ago, in whole seconds", -Hour, 0, 8},
        {"written an hour from now", Hour, 123456789, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Installation inst = UndoInstallation("undort", "ALPHA first\nBETA second\n");
        const std::string original = ReadFile(inst.areasFile);
        const TreeSnapshot beforeRun = FilesOf(inst);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        SetBaseWritten(inst, "ALPHA", c.seconds, c.nanoseconds);
        SetBaseWritten(inst, "BETA", c.seconds, c.nanoseconds);
        int reads = 0;
        const UndoneHere undo = UndoHere(
            inst, [] {},
            [&reads] {
                reads = IoOperationCount(IoOperation::Read, ".JHR") +
                        IoOperationCount(IoOperation::Read, ".MSI");
            });
        ASSERT_TRUE(undo.applied) << UndoErrorText(undo.error);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(ReadFile(inst.areasFile), original);
        EXPECT_TRUE(TreeDifferences(beforeRun, FilesOf(inst)).empty());
        RemoveTree(inst.root);
    }
}

TEST(Undo, AFileThatCannotBeReadStopsTheUndoAndKeepsNoArea) {
    struct Case {
        int nth;  // the check reads ALPHA.JHR first, the removal second
        int error;
        std::string said;
    };
    const Case cases[] = {
        {1, EIO, ": Input/output error; nothing was changed; run zovekcfg undo again"},
        {1, ENOSPC, ": No space left on device; nothing was changed; run zovekcfg undo again"},
        {2, EIO, ": Input/output error; run zovekcfg undo again to finish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const Installation inst = UndoInstallation("undore", "ALPHA first\nBETA second\n");
        const std::string original = ReadFile(inst.areasFile);
        const TreeSnapshot beforeRun = FilesOf(inst);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        SetBaseWritten(inst, "ALPHA", -3600, 0);  // so that the removal reads the header again
        const TreeSnapshot afterRun = SnapshotTree(inst.root);

        const UndoneHere undo =
            UndoHere(inst, [&c] { InjectIoFault(IoOperation::Read, "ALPHA.JHR", c.nth, c.error); });
        EXPECT_FALSE(undo.applied);
        ExpectContains(UndoErrorText(undo.error), {"cannot read " + inst.baseDirectory, c.said});
        for (const char* extension : JamExtensions) {
            EXPECT_TRUE(FileExists(inst.baseDirectory + "ALPHA" + extension)) << extension;
        }
        if (c.nth == 1) {
            EXPECT_TRUE(TreeDifferences(afterRun, SnapshotTree(inst.root)).empty());
        }
        const ChildResult again = Undo(inst);
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.out.find("Kept"), std::string::npos) << again.out;
        EXPECT_EQ(ReadFile(inst.areasFile), original);
        EXPECT_TRUE(TreeDifferences(beforeRun, FilesOf(inst)).empty());
        RemoveTree(inst.root);
    }
}

}  // namespace
