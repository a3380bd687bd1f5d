// The binary on a run of a few thousand echoes, killed (SIGKILL) or asked to
// stop (SIGTERM, SIGINT, SIGHUP) at moments spread over the run: after a time,
// or once MAREAS.DAT has grown to a number of records. Standard output is a
// pipe, so no terminal is involved. The echolist is a named pipe the test
// feeds; its last entries come only once the signal is sent, so the run is
// still going at the moment however slowly the test is scheduled.
//
// After SIGKILL: MAREAS.DAT holds whole records only, each new one exactly the
// expected one, and every appended area but the last has its complete base;
// no area after it has any file; the journal reads, with its run line and
// every area but perhaps the last. After the other signals: exit code 128 + the
// signal, and every appended area has its complete base.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "host/termination.h"
#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr size_t EchoCount = 3000;
constexpr uint16_t FormatJam = 1;
constexpr uint16_t FormatSquish = 2;
constexpr auto PollStep = std::chrono::microseconds(200);
constexpr auto RunLimit = std::chrono::seconds(60);
// Entries held back until the signal: two, so a stop signal that meets the
// run waiting for input still leaves one unread after the echo in hand.
constexpr size_t HeldBackEntries = 2;

// When the signal is sent: after a time from the start, or once MAREAS.DAT
// holds this many new records. A time counts from the first line of standard
// output when afterBanner is set: the program's handlers are in place then,
// and a stop signal earlier would meet the default action of a process that
// has not started yet.
struct Moment {
    int milliseconds;
    size_t records;
    bool afterBanner = false;
};
constexpr char FirstLine[] = " - Using echolist";

struct SignalledRun {
    int exitCode = -1;
    int signal = 0;
    bool signalSent = false;  // false: the run ended before the moment came
    uint32_t startTime = 0;
    uint32_t endTime = 0;
    std::string out;
};

long FileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// The echolist as a named pipe: its bytes, to be fed by RunAndSignal.
std::string EcholistAsPipe(const PreparedRun& prepared) {
    const std::string bytes = ReadFile(prepared.installation.echolistPath);
    EXPECT_EQ(unlink(prepared.installation.echolistPath.c_str()), 0);
    EXPECT_EQ(mkfifo(prepared.installation.echolistPath.c_str(), 0600), 0);
    return bytes;
}

// Where the held-back entries start.
size_t HoldBackPoint(const std::string& echolist) {
    size_t at = echolist.size();
    for (size_t entries = 0; entries <= HeldBackEntries && at > 0; ++entries) {
        at = echolist.rfind('\n', at - 1);
        if (at == std::string::npos) {
            return 0;
        }
    }
    return at + 1;
}

// Writes what the pipe takes now, up to limit; closes it once all is written.
struct EcholistFeed {
    const std::string& bytes;
    std::string path;
    int fd = -1;
    size_t written = 0;
    bool closed = false;

    void Feed(size_t limit) {
        if (closed) {
            return;
        }
        if (fd < 0) {
            fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // once the run reads
            if (fd < 0) {
                return;
            }
        }
        while (written < limit) {
            const ssize_t put = write(fd, bytes.data() + written, limit - written);
            if (put <= 0) {
                if (put < 0 && errno == EPIPE) {
                    Close();  // the run is gone
                }
                return;
            }
            written += static_cast<size_t>(put);
        }
        if (written == bytes.size()) {
            Close();
        }
    }
    void Close() {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
        closed = true;
    }
};

void Drain(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        into.append(buffer, static_cast<size_t>(got));
    }
}

SignalledRun RunAndSignal(const PreparedRun& prepared, const std::string& echolist, int signal,
                          Moment moment) {
    void (*const previousPipeAction)(int) = std::signal(SIGPIPE, SIG_IGN);
    EcholistFeed feed{echolist, prepared.installation.echolistPath};
    const size_t holdBack = HoldBackPoint(echolist);
    int pipeFds[2];
    EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    SignalledRun run;
    run.startTime = static_cast<uint32_t>(std::time(nullptr));
    const long originalSize = static_cast<long>(prepared.areaFileBytes.size());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || chdir(prepared.installation.root.c_str()) != 0) {
            _exit(120);
        }
        dup2(in, STDIN_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        char program[] = "zovek";
        char echolistName[] = "ECHOES.NA";
        char* argv[] = {program, echolistName, nullptr};
        execv(ZOVEK_BINARY, argv);
        _exit(122);
    }
    close(pipeFds[1]);
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    int status = 0;
    auto timeFrom = start;
    bool bannerSeen = false;
    for (;;) {
        Drain(pipeFds[0], run.out);
        feed.Feed(run.signalSent ? echolist.size() : holdBack);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto elapsed = now - start;
        if (moment.afterBanner && !bannerSeen && run.out.find(FirstLine) != std::string::npos) {
            bannerSeen = true;
            timeFrom = now;
        }
        if (!run.signalSent && (bannerSeen || !moment.afterBanner)) {
            const bool due =
                moment.records > 0
                    ? FileSize(prepared.installation.areasFile) >=
                          originalSize + static_cast<long>(moment.records * MessageAreaRecordSize)
                    : now - timeFrom >= std::chrono::milliseconds(moment.milliseconds);
            if (due) {
                kill(pid, signal);
                run.signalSent = true;
            }
        }
        if (elapsed > RunLimit) {
            ADD_FAILURE() << "the run did not end";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(PollStep);
    }
    Drain(pipeFds[0], run.out);
    close(pipeFds[0]);
    feed.Close();
    std::signal(SIGPIPE, previousPipeAction);
    run.endTime = static_cast<uint32_t>(std::time(nullptr));
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

struct BaseFile {
    const char* extension;
    size_t size;
};
const std::vector<BaseFile> JamFiles = {
    {".JDT", 0}, {".JDX", 0}, {".MSI", 2}, {".JHR", 1024}, {".JLR", 0}};
const std::vector<BaseFile> SquishFiles = {{".SQL", 0}, {".SQI", 0}, {".MSI", 2}, {".SQD", 256}};

// Bases complete for the first complete areas, none at all from the first
// absent one on; the area between (the last appended one when killed) may
// have part of its files.
void ExpectBases(const PreparedRun& prepared, const std::vector<BaseFile>& files, size_t complete,
                 size_t firstAbsent) {
    const std::string& root = prepared.installation.root;
    for (size_t area = 0; area < prepared.basePaths.size(); ++area) {
        const std::string base = root + prepared.basePaths[area];
        for (const BaseFile& file : files) {
            const long size = FileSize(base + file.extension);
            if (area < complete) {
                EXPECT_EQ(size, static_cast<long>(file.size)) << base << file.extension;
            } else if (area >= firstAbsent) {
                EXPECT_EQ(size, -1) << base << file.extension << " exists";
            }
        }
    }
}

// Whole records of a clean run only; gives their number. The host cuts a write
// that SIGKILL interrupts at a page boundary it has crossed, so after SIGKILL
// the record being written may end there (tornAllowed); no catchable signal
// ever leaves part of a record.
size_t ExpectWholeRecords(const PreparedRun& prepared, const std::string& clean,
                          const SignalledRun& run, bool tornAllowed = false) {
    std::string areas = ReadFile(prepared.installation.areasFile);
    const size_t fragment = (areas.size() - prepared.areaFileBytes.size()) % MessageAreaRecordSize;
    if (tornAllowed && fragment != 0) {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        EXPECT_EQ(areas.size() % page, 0u) << "a record cut off elsewhere than at a page boundary";
        areas.resize(areas.size() - fragment);
    }
    const size_t added = (areas.size() - prepared.areaFileBytes.size()) / MessageAreaRecordSize;
    EXPECT_TRUE(AreaFileIsPrefixOf(areas, clean, prepared.areaFileBytes, added, run.startTime,
                                   run.endTime));
    return added;
}

// The MAREAS.DAT a clean run leaves of an installation made as each moment's
// is: every moment's is made alike, so one clean run serves them all.
std::string CleanAreaFileOf(uint16_t baseFormat, uint16_t createBases) {
    PreparedRun reference = PrepareRun("clean", baseFormat, createBases, EchoCount);
    const std::string clean = CleanRunAreaFile(reference);
    RemoveTree(reference.installation.root);
    return clean;
}

// Only MAREAS.DAT, the run journal and files of the message base directory
// may have changed.
void ExpectNothingElseWritten(const TreeSnapshot& before, const PreparedRun& prepared) {
    for (const std::string& difference :
         TreeDifferences(before, SnapshotTree(prepared.installation.root))) {
        const bool allowed = difference == "changed tg/data/MAREAS.DAT" ||
                             difference == "created ZOVEK.LOG" ||
                             difference.rfind("created msgbase/", 0) == 0;
        EXPECT_TRUE(allowed) << difference;
    }
}

// The journal of a killed run reads: at most its last line is left out, as
// one without a line end; its run line came before its first record, and it
// journals every appended area but perhaps the last, the one being added.
void ExpectJournalOfKilledRun(const PreparedRun& prepared, size_t added) {
    std::vector<JournalRun> runs;
    std::vector<JournalSkip> skipped;
    std::string error;
    ASSERT_TRUE(ParseJournal(ReadFile(prepared.installation.root + JournalFileName), &runs, &error,
                             &skipped))
        << error;
    ASSERT_LE(skipped.size(), 1u);
    if (!skipped.empty()) {
        EXPECT_EQ(skipped[0].why.rfind("it has no line end", 0), 0u) << skipped[0].why;
    }
    if (added == 0) {
        EXPECT_LE(runs.size(), 1u);
        return;
    }
    ASSERT_EQ(runs.size(), 1u);
    const size_t journalled = runs[0].areas.size();
    EXPECT_TRUE(journalled == added || journalled + 1 == added) << journalled << " of " << added;
    for (size_t i = 0; i < journalled && i < prepared.added.size(); ++i) {
        EXPECT_EQ(runs[0].areas[i].baseName, prepared.added[i].baseName);
    }
}

const Moment KillMoments[] = {{5, 0}, {20, 0}, {60, 0}, {0, 1}, {0, 200}, {0, 1500}, {0, 2900}};

void KillAtEveryMoment(uint16_t createBases) {
    const std::string clean = CleanAreaFileOf(FormatJam, createBases);
    for (const Moment& moment : KillMoments) {
        SCOPED_TRACE("kill at " + std::to_string(moment.milliseconds) + " ms / " +
                     std::to_string(moment.records) + " records");
        PreparedRun prepared = PrepareRun("kill", FormatJam, createBases, EchoCount);
        const std::string echolist = EcholistAsPipe(prepared);
        const TreeSnapshot before = SnapshotTree(prepared.installation.root);
        const SignalledRun run = RunAndSignal(prepared, echolist, SIGKILL, moment);
        if (run.signalSent) {
            EXPECT_TRUE(run.signal == SIGKILL || run.exitCode == 0);
        }
        const size_t added = ExpectWholeRecords(prepared, clean, run, true);
        if (moment.records > 0) {
            EXPECT_GE(added, moment.records);
            EXPECT_LT(added, prepared.added.size()) << "the run ended before the kill";
        }
        if (createBases == 1) {
            ExpectBases(prepared, JamFiles, added == 0 ? 0 : added - 1, added);
        } else {
            ExpectBases(prepared, JamFiles, 0, 0);
        }
        ExpectJournalOfKilledRun(prepared, added);
        ExpectNothingElseWritten(before, prepared);
        RemoveTree(prepared.installation.root);
    }
}

TEST(KillTest, SigkillLeavesWholeRecordsAndCompleteBases) {
    KillAtEveryMoment(1);
}

TEST(KillTest, SigkillWithoutBasesLeavesWholeRecords) {
    KillAtEveryMoment(0);
}

// A stop signal ends the run after the echo in hand, with every base whole.
void StopAt(int signal, uint16_t baseFormat, const std::vector<Moment>& moments) {
    const std::vector<BaseFile>& files = baseFormat == FormatJam ? JamFiles : SquishFiles;
    const std::string clean = CleanAreaFileOf(baseFormat, 1);
    for (const Moment& moment : moments) {
        SCOPED_TRACE("signal " + std::to_string(signal) + " at " +
                     std::to_string(moment.milliseconds) + " ms / " +
                     std::to_string(moment.records) + " records");
        PreparedRun prepared = PrepareRun("stop", baseFormat, 1, EchoCount);
        const std::string echolist = EcholistAsPipe(prepared);
        const TreeSnapshot before = SnapshotTree(prepared.installation.root);
        const SignalledRun run = RunAndSignal(prepared, echolist, signal, moment);
        ASSERT_TRUE(run.signalSent);
        EXPECT_EQ(run.signal, 0) << "killed by the signal instead of ending on it";
        EXPECT_EQ(run.exitCode, ExitSignalBase + signal) << run.out;
        // Once the run is in its loop, the INDEX reminder follows the stop
        // line, as after a run to the end (earlier, the signal ends it at once).
        const bool inLoop = run.out.find(" - Areas added: ") != std::string::npos;
        EXPECT_TRUE(inLoop || moment.records == 0);
        const std::string name = signal == SIGTERM  ? "SIGTERM"
                                 : signal == SIGINT ? "SIGINT"
                                                    : "SIGHUP";
        const std::string tail = " - Stopped by signal " + name +
                                 "\n\nBe sure to run Telegard's INDEX.EXE utility with the "
                                 "following command line:\n'INDEX BUILD ALL'\n";
        EXPECT_TRUE(!inLoop ||
                    (run.out.size() >= tail.size() &&
                     run.out.compare(run.out.size() - tail.size(), tail.size(), tail) == 0))
            << run.out;
        const size_t added = ExpectWholeRecords(prepared, clean, run);
        ExpectBases(prepared, files, added, added);
        if (moment.records > 0) {
            EXPECT_GE(added, moment.records);
            EXPECT_LT(added, prepared.added.size());
        }
        ExpectNothingElseWritten(before, prepared);
        RemoveTree(prepared.installation.root);
    }
}

TEST(KillTest, SigtermFinishesTheEchoInHand) {
    StopAt(SIGTERM, FormatJam, {{0, 0, true}, {0, 300}, {0, 2000}});
}

TEST(KillTest, SigintFinishesTheEchoInHand) {
    StopAt(SIGINT, FormatJam, {{10, 0, true}, {0, 1000}});
}

TEST(KillTest, SighupFinishesTheEchoInHand) {
    StopAt(SIGHUP, FormatSquish, {{30, 0, true}, {0, 700}});
}

}  // namespace
