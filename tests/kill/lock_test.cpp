// One run at a time: a run holds MAREAS.DAT from its first open until its
// journal says how it ended, so a second run started meanwhile ends as a
// failed open and writes nothing, an undo cannot take back a run that is
// still finishing, and the lock goes with a run that is killed.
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

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

}  // namespace
