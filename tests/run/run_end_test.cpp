// The run's one way out after its loop: each way the loop ends, or the close
// and the flush after it fail, gives its journal end line, its screen and its
// exit code, and the run returns from ZovekMain with the journal closed.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "host/io_faults.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "run/run_display.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr uint16_t EscapeKey = 0x011B;
constexpr char WriteErrorLine[] = "Error writing Telegard areas file!";

// Whether this process has the run journal open: a descriptor that names it.
bool JournalOpenHere() {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), error);
        if (!error && target.filename() == JournalFileName) {
            return true;
        }
    }
    return false;
}

TEST(RunEnd, EachWayOutEndsTheJournalTheScreenAndTheExitCode) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        int exitCode;
        const char* how;
        bool summary;          // the closing lines follow the display
        const char* errStart;  // the "zovek: " line's start, "" for none
    };
    const Case cases[] = {
        {"end of the list", [] {}, 0, "finished", true, ""},
        {"Escape", [] { PushKey(EscapeKey); }, 0, "escape", true, ""},
        {"a record that cannot be written",
         [] { InjectIoFault(IoOperation::Write, "MAREAS.DAT", 2, ENOSPC); }, 2, "failed", false,
         "zovek: cannot write Telegard areas file "},
        // The first close is that of the reading at load time.
        {"MAREAS.DAT that cannot be closed",
         [] { InjectIoFault(IoOperation::Close, "MAREAS.DAT", 2, EIO); }, 2, "failed", false,
         "zovek: cannot write Telegard areas file "},
        {"what was written that cannot be flushed to disk",
         [] {
             ClearFlushFaults();
             TakeWrittenFileSystemsAsFlushed();
             InjectFlushFault(1, EIO);
         },
         2, "failed", false, "zovek: cannot flush to disk the areas added to Telegard areas file "},
    };
    InstallationOptions options;
    options.createBases = 0;
    options.echolist = "ONE one\nTWO two\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst = MakeInstallation("runend", options);
        const ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, c.setup, [] {
            return std::string(JournalOpenHere() ? "journal open" : "journal closed");
        });
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.note, "journal closed");
        const std::vector<JournalRun> runs = ReadJournal(inst);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].ended);
        EXPECT_EQ(runs[0].how, c.how);
        const std::string journal = ReadFile(inst.root + JournalFileName);
        EXPECT_EQ(journal.find(std::string("reason=") + WriteErrorLine) != std::string::npos,
                  !c.summary)
            << journal;
        EXPECT_EQ(run.out.find(" - Elapsed time: ") != std::string::npos, c.summary) << run.out;
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        if (!c.summary) {
            // Without a terminal the display is not held up for a reader.
            EXPECT_FALSE(PausedFor(run, 5));
            EXPECT_TRUE(run.exitScreen.HasLine(WriteErrorLine, AttrActivityError));
        } else {
            EXPECT_EQ(run.err, "");
        }
        RemoveTree(inst.root);
    }
}

}  // namespace
