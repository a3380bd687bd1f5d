// What a run wrote is on stable storage before it says it is done: every file
// system it wrote to is flushed once, after the run's files are closed and
// before "Finished; exiting" and the closing lines; a flush that fails ends the
// run as a failed write does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/io_faults.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "run/run_display.h"
#include "screen/video_state.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

const std::string BeforeTheDisplay =
    "\nZovek v1.00\n"
    "Automatically add message areas to your Telegard v3.02+ BBS using an echolist.\n\n"
    " - Using echolist 'ECHOES.NA'\n - Reading configuration\n"
    "   \u251C Main configuration\n   \u251C Defaults configuration\n"
    "   \u251C Telegard configuration\n   \u2514 Telegard areas\n";
constexpr int MessageRow = 6;
constexpr const char* SecondFileSystem = "/dev/shm";

// What the run had shown when its first flush began: the bytes on standard
// output and the display's message line.
std::string shownAtFlush;

void NoteWhatIsShown() {
    if (!shownAtFlush.empty()) {
        return;
    }
    const off_t written = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    ScreenShot screen{0, {}};
    for (uint16_t i = 0; i < ScreenBackupSize; ++i) {
        screen.cells += static_cast<char>(PeekByte(ColourVideoSegment, i));
    }
    shownAtFlush = std::to_string(written) + "\n" + screen.Line(MessageRow);
}

void WatchFlushes() {
    // What the test process wrote before the fork is not the run's.
    ClearFlushFaults();
    TakeWrittenFileSystemsAsFlushed();
    shownAtFlush.clear();
    SetFlushHook(NoteWhatIsShown);
}

std::string FlushReport() {
    return std::to_string(FileSystemFlushCount()) + "\n" + shownAtFlush;
}

// The installations live in the temporary directory; is there a writable
// file system other than its own?
bool HasSecondFileSystem() {
    const std::string probe = MakeTempDir("durfs");
    struct stat here {};
    struct stat there {};
    const bool found = stat(probe.c_str(), &here) == 0 && stat(SecondFileSystem, &there) == 0 &&
                       here.st_dev != there.st_dev && access(SecondFileSystem, W_OK) == 0;
    RemoveTree(probe);
    return found;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(RunDurable, EveryFileSystemWrittenIsFlushedOnceBeforeTheRunSaysDone) {
    struct Case {
        const char* name;
        uint16_t baseFormat;
        bool allIndexed;      // every echo skipped: only the run journal written
        bool basesElsewhere;  // the message bases on a second file system
        int flushes;
    };
    const Case cases[] = {
        {"JAM bases", 1, false, false, 1},
        {"Squish bases", 2, false, false, 1},
        {"records only", 0, false, false, 1},
        {"JAM bases on a second file system", 1, false, true, 2},
        {"every echo skipped", 1, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.baseFormat = c.baseFormat;
        options.echolist = EcholistBytes({{"FIDONET", "news"}, {"LINUX", "penguins"}});
        if (c.allIndexed) {
            options.indexNames = {"FIDONET", "LINUX"};
        }
        std::string elsewhere;
        if (c.basesElsewhere) {
            if (!HasSecondFileSystem()) {
                continue;  // no second writable file system on this machine
            }
            elsewhere =
                std::string(SecondFileSystem) + "/zovek-durable-" + std::to_string(getpid()) + "/";
            std::filesystem::create_directories(elsewhere);
            options.defaults = MakeDefaultsConfig(elsewhere, c.baseFormat);
        }
        Installation inst = MakeInstallation("durable", options);

        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, WatchFlushes, FlushReport);

        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        const std::vector<std::string> report = SplitLines(run.note);
        ASSERT_FALSE(report.empty()) << run.note;
        EXPECT_EQ(report[0], std::to_string(c.flushes));
        if (c.flushes > 0) {
            ASSERT_EQ(report.size(), 3u) << run.note;
            // Standard output held everything up to the display, and none of
            // the closing lines; the display did not yet say it was finished.
            EXPECT_EQ(report[1], std::to_string(BeforeTheDisplay.size()));
            EXPECT_EQ(run.out.substr(0, BeforeTheDisplay.size()), BeforeTheDisplay);
            EXPECT_NE(run.out.find(" - Elapsed time: "), std::string::npos);
            EXPECT_EQ(report[2], "Adding areas . . .");
        }
        EXPECT_EQ(run.closingScreen.Line(MessageRow), "Finished; exiting");
        if (!elsewhere.empty()) {
            EXPECT_TRUE(std::filesystem::exists(elsewhere + "FIDONET.JHR"));
            std::filesystem::remove_all(elsewhere);
        }
        RemoveTree(inst.root);
    }
}

TEST(RunDurable, FailedFlushEndsTheRunAsAFailedWrite) {
    InstallationOptions options;
    options.echolist = EcholistBytes({{"FIDONET", "news"}});
    Installation inst = MakeInstallation("durfail", options);
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, [] {
        WatchFlushes();
        InjectFlushFault(1, EIO);
    });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, BeforeTheDisplay + "\n");
    EXPECT_EQ(run.err, "zovek: cannot flush to disk the areas added to Telegard areas file " +
                           inst.areasFile + ": Input/output error\n");
    EXPECT_FALSE(PausedFor(run, 5));
    const ScreenShot& shot = run.exitScreen;
    EXPECT_EQ(shot.Line(22 - ScrolledAtExit), "Added FIDONET: news");
    EXPECT_EQ(shot.Line(23 - ScrolledAtExit), "Error writing Telegard areas file!");
    EXPECT_EQ(shot.Attr(3, 23 - ScrolledAtExit), 0x0C);
    EXPECT_EQ(shot.Line(MessageRow - ScrolledAtExit), "Adding areas . . .");
    RemoveTree(inst.root);
}

}  // namespace
