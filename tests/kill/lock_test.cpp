// One run at a time: a run holds MAREAS.DAT from its first open until its
// journal says how it ended, so a second run started meanwhile ends as a
// failed open and writes nothing, an undo cannot take back a run that is
// still finishing, and the lock goes with a run that is killed. A reader's
// moment of holding the file is waited for, and what the run writes goes to
// the file it holds whatever comes to stand under its name.
//
// The first run's echolist is a named pipe: the test opens its writing end,
// which returns once the run has opened it, and the run holds the file from
// before that moment until the test closes the pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/ascii.h"
#include "host/host_io.h"
#include "host/io_faults.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr int ExitFatal = 2;
constexpr auto PollStep = std::chrono::milliseconds(1);
constexpr auto WaitLimit = std::chrono::seconds(60);

long FileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// The binary run in root on ECHOES.NA, a named pipe, in the background.
struct PipedRun {
    pid_t pid = -1;
    int feed = -1;  // the pipe's writing end, open once the run opened the echolist

    PipedRun(const Installation& installation) {
        unlink(installation.echolistPath.c_str());
        EXPECT_EQ(mkfifo(installation.echolistPath.c_str(), 0600), 0);
        pid = fork();
        if (pid == 0) {
            setsid();
            const int none = open("/dev/null", O_RDWR);
            if (none < 0 || chdir(installation.root.c_str()) != 0) {
                _exit(120);
            }
            dup2(none, STDIN_FILENO);
            dup2(none, STDOUT_FILENO);
            dup2(none, STDERR_FILENO);
            char program[] = "zovek";
            char echolist[] = "ECHOES.NA";
            char* argv[] = {program, echolist, nullptr};
            execv(ZOVEK_BINARY, argv);
            _exit(122);
        }
        // Blocks until the run opens its echolist: it holds MAREAS.DAT by then.
        feed = open(installation.echolistPath.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(feed, 0);
    }

    void Write(const std::string& bytes) {
        ASSERT_EQ(write(feed, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Close the echolist and wait for the exit code (-1: ended by a signal).
    int Finish() {
        if (feed >= 0) {
            close(feed);
            feed = -1;
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    ~PipedRun() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            Finish();
        }
    }
};

bool WaitForSize(const std::string& path, long size) {
    const auto limit = std::chrono::steady_clock::now() + WaitLimit;
    while (FileSize(path) != size) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(PollStep);
    }
    return true;
}

// Until the run journal in root holds count area lines (the run writes one
// right after each record and its base).
bool WaitForJournalAreas(const std::string& root, size_t count) {
    const auto limit = std::chrono::steady_clock::now() + WaitLimit;
    auto areaLines = [&root] {
        const std::string journal = "\n" + ReadFile(root + "ZOVEK.LOG");
        size_t lines = 0;
        for (size_t at = journal.find("\narea\t"); at != std::string::npos;
             at = journal.find("\narea\t", at + 1)) {
            ++lines;
        }
        return lines;
    };
    while (areaLines() < count) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(PollStep);
    }
    return true;
}

Installation LockInstallation(const char* label) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.records = {MakeAreaRecord("Existing", "EXISTING", 10)};
    return MakeInstallation(label, options);
}

TEST(RunLock, ASecondRunWhileTheFirstIsInItsLoopWritesNothing) {
    const Installation inst = LockInstallation("lock");
    const long sizeBefore = FileSize(inst.areasFile);
    WriteFile(inst.root + "SECOND.NA", "FIRST1 also here\nOTHER another\n");
    PipedRun first(inst);
    first.Write("FIRST1 one\nFIRST2 two\n");
    ASSERT_TRUE(WaitForSize(inst.areasFile, sizeBefore + 2 * long{MessageAreaRecordSize}));
    ASSERT_TRUE(WaitForJournalAreas(inst.root, 2));

    const TreeSnapshot before = SnapshotTree(inst.root);
    ChildResult second = RunZovekBinary(ZOVEK_BINARY, inst.root, {"second.na"});
    EXPECT_EQ(second.exitCode, ExitFatal);
    EXPECT_NE(second.out.find("Error opening Telegard areas file!\n"), std::string::npos)
        << second.out;
    EXPECT_EQ(second.err, "zovek: cannot open Telegard areas file tg/data/MAREAS.DAT (" +
                              inst.root + "tg/data/MAREAS.DAT): another program holds the file\n");
    EXPECT_TRUE(TreeDifferences(before, SnapshotTree(inst.root)).empty());

    first.Write("FIRST3 three\n");
    EXPECT_EQ(first.Finish(), 0);
    const std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(ReadFile(inst.areasFile));
    ASSERT_EQ(records.size(), 4u);
    for (size_t i = 1; i < records.size(); ++i) {
        EXPECT_EQ(LengthPrefixedText(records[i].baseName), "FIRST" + std::to_string(i));
        EXPECT_EQ(static_cast<uint32_t>(records[i].sequenceNumber), 10 + i);
    }
    // With the first run done, the file is free again.
    ChildResult third = RunZovekBinary(ZOVEK_BINARY, inst.root, {"second.na"});
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 5u);
    RemoveTree(inst.root);
}

// What zovekcfg undo said when the run was flushing its records to disk,
// after its last append and before its end line.
constexpr char UndoOutput[] = "UNDO.OUT";

void UndoMeanwhile() {
    static bool asked = false;
    if (!asked) {
        asked = true;
        const std::string command = std::string(ZOVEKCFG_BINARY) + " undo >" + UndoOutput +
                                    " 2>&1; echo \"exit $?\" >>" + UndoOutput;
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST(RunLock, AnUndoCannotTakeBackARunStillFinishing) {
    const Installation inst = LockInstallation("lockend");
    WriteFile(inst.echolistPath, "FIRST1 one\nFIRST2 two\n");
    const ChildResult run =
        RunZovekInProcess(inst.root, {"echoes.na"}, [] { SetFlushHook(UndoMeanwhile); });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(inst.root + UndoOutput),
              "zovekcfg: undo: cannot hold Telegard areas file " + inst.areasFile +
                  ": another program holds the file (is zovek running?); nothing was "
                  "changed\nexit 1\n");
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 3u);
    // Once the run is done, the undo goes through.
    ChildResult undo = RunZovekBinary(ZOVEKCFG_BINARY, inst.root, {"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 1u);
    RemoveTree(inst.root);
}

TEST(RunLock, ARunKilledWhileHoldingTheFileLeavesNoLock) {
    const Installation inst = LockInstallation("lockkill");
    WriteFile(inst.root + "AFTER.NA", "AFTER after the kill\n");
    {
        PipedRun killed(inst);
        kill(killed.pid, SIGKILL);
        EXPECT_EQ(killed.Finish(), -1);
    }
    ChildResult next = RunZovekBinary(ZOVEK_BINARY, inst.root, {"after.na"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 2u);
    RemoveTree(inst.root);
}

// ---- A seam in front of the host's calls, in the in-process run's child --

// Where the child notes each shared try of MAREAS.DAT's lock, one line each.
std::string sharedTriesFile;
// Set: once the run holds MAREAS.DAT, its name is made a link to this file.
std::string swapTarget;
std::string swappedAway;  // where the file the run holds is moved to
HostIo seam;

bool IsAreasFile(const char* hostPath) {
    return EndsWithIgnoringCase(hostPath, "MAREAS.DAT");
}

int NotedLockShared(int fd, const char* hostPath) {
    const int result = PosixHostIo().lockShared(fd, hostPath);
    if (IsAreasFile(hostPath)) {
        const int error = errno;
        const int note = open(sharedTriesFile.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        EXPECT_EQ(write(note, "shared\n", 7), 7);
        close(note);
        errno = error;
    }
    return result;
}

int SwappingLockExclusive(int fd, const char* hostPath) {
    const int result = PosixHostIo().lockExclusive(fd, hostPath);
    if (result == 0 && IsAreasFile(hostPath) && !swapTarget.empty()) {
        EXPECT_EQ(rename(hostPath, swappedAway.c_str()), 0);
        EXPECT_EQ(symlink(swapTarget.c_str(), hostPath), 0);
        swapTarget.clear();
    }
    return result;
}

void PutSeamInFront() {
    seam = PosixHostIo();
    seam.lockShared = NotedLockShared;
    seam.lockExclusive = SwappingLockExclusive;
    SetHostIo(&seam);
}

size_t SharedTries() {
    const std::string notes = ReadFile(sharedTriesFile);
    return static_cast<size_t>(std::count(notes.begin(), notes.end(), '\n'));
}

// A process holding MAREAS.DAT with a flock lock of its own until the run has
// met the hold (with releaseOnMeet: a reader's moment) or until Stop.
struct Holder {
    pid_t pid = -1;
    std::string stopFile;

    Holder(const Installation& inst, int lock, bool releaseOnMeet)
        : stopFile(inst.root + "holder.stop") {
        const std::string heldFile = inst.root + "holder.held";
        pid = fork();
        if (pid == 0) {
            const int fd = open(inst.areasFile.c_str(), O_RDONLY);
            if (fd < 0 || flock(fd, lock | LOCK_NB) != 0) {
                _exit(120);
            }
            WriteFile(heldFile, "");
            while (!FileExists(stopFile) && !(releaseOnMeet && SharedTries() > 0)) {
                std::this_thread::sleep_for(PollStep);
            }
            _exit(0);  // the lock goes with the process
        }
        const auto limit = std::chrono::steady_clock::now() + WaitLimit;
        while (!FileExists(heldFile) && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(PollStep);
        }
        EXPECT_TRUE(FileExists(heldFile));
    }

    ~Holder() {
        WriteFile(stopFile, "");
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
};

// A reader holds MAREAS.DAT (a shared lock, as zovekcfg's readers take it for
// a moment) when the run starts and lets it go once the run has met it: the
// run waits and goes through. Another run's hold (an exclusive lock) ends the
// run at once, as a failed open, after one look.
TEST(RunLock, ARunWaitsForAReaderAndNotForAnotherRun) {
    struct Case {
        const char* holder;
        int lock;
        int exitCode;
        size_t records;  // after the run
    };
    const Case cases[] = {
        {"a reader", LOCK_SH, 0, 2},
        {"another run", LOCK_EX, ExitFatal, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        const Installation inst = LockInstallation("lockrdr");
        WriteFile(inst.echolistPath, "AFTER after the reader\n");
        sharedTriesFile = inst.root + "shared.tries";
        ChildResult run;
        {
            const Holder holder(inst, c.lock, c.lock == LOCK_SH);
            run = RunZovekInProcess(inst.root, {"echoes.na"}, PutSeamInFront);
        }
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_GE(SharedTries(), 1u);
        if (c.lock == LOCK_EX) {
            EXPECT_EQ(SharedTries(), 1u) << "asked again after another run's hold";
            EXPECT_EQ(run.err, "zovek: cannot open Telegard areas file tg/data/MAREAS.DAT (" +
                                   inst.root +
                                   "tg/data/MAREAS.DAT): another program holds the file\n");
        }
        EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), c.records);
        RemoveTree(inst.root);
    }
}

// MAREAS.DAT is made a link to another file the moment the run holds it: the
// run reads its template from, and appends to, the file it holds, now under
// another name; the link's target keeps its bytes.
TEST(RunLock, TheRunWritesToTheFileItHoldsWhateverStandsUnderItsName) {
    const Installation inst = LockInstallation("lockswap");
    WriteFile(inst.echolistPath, "FIRST one\nSECOND two\n");
    const std::string decoy = inst.dataDirectory + "DECOY.DAT";
    const std::string decoyBytes = AreaFileBytes({MakeAreaRecord("Decoy", "DECOY", 90)});
    WriteFile(decoy, decoyBytes);
    swapTarget = decoy;
    swappedAway = inst.dataDirectory + "HELD.DAT";
    sharedTriesFile = inst.root + "shared.tries";
    const ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, PutSeamInFront);
    swapTarget.clear();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(decoy), decoyBytes);
    const std::vector<MessageAreaRecord> held = AreaRecordsFromBytes(ReadFile(swappedAway));
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(LengthPrefixedText(held[1].baseName), "FIRST");
    EXPECT_EQ(LengthPrefixedText(held[2].baseName), "SECOND");
    // Numbered on from the held file's last record, not the decoy's.
    EXPECT_EQ(static_cast<uint32_t>(held[2].sequenceNumber), 12u);
    RemoveTree(inst.root);
}

}  // namespace
