// What reaches a terminal when the run display cannot be used (TERM unset or
// dumb): line mode only, and no control byte but CR and LF, whatever bytes the
// echolist, its name and the files hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr uint16_t FormatJam = 1;
constexpr int PollMilliseconds = 50;
constexpr auto RunLimit = std::chrono::seconds(60);
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;

struct TerminalRun {
    int exitCode = -1;
    std::string bytes;  // everything the terminal received
};

// The binary on a pseudo-terminal as its standard input, output and error.
TerminalRun RunOnTerminal(const std::string& root, const std::string& echolist, const char* term) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(root.c_str()) != 0) {
            _exit(120);
        }
        if (term == nullptr) {
            unsetenv("TERM");
        } else {
            setenv("TERM", term, 1);
        }
        std::string argument = echolist;
        char program[] = "zovek";
        char* argv[] = {program, argument.data(), nullptr};
        execv(ZOVEK_BINARY, argv);
        _exit(122);
    }
    TerminalRun run;
    EXPECT_GT(pid, 0);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
        pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, PollMilliseconds) > 0) {
            char buffer[4096];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) {
                run.bytes.append(buffer, static_cast<size_t>(got));
                continue;
            }
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() - start > RunLimit) {
            ADD_FAILURE() << "the run did not end";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
    }
    // What the run wrote just before it ended is still in the terminal.
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (;;) {
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        run.bytes.append(buffer, static_cast<size_t>(got));
    }
    close(master);
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

::testing::AssertionResult NoControlBytes(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte < FirstPrintable && byte != '\r' && byte != '\n') || byte == Delete) {
            return ::testing::AssertionFailure()
                   << "control byte " << static_cast<int>(byte) << " at " << i << " in "
                   << ::testing::PrintToString(bytes.substr(i > 40 ? i - 40 : 0, 80));
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(TerminalOutput, HostileNamesAndBytesNeverReachTheTerminalAsControls) {
    const char* const terms[] = {nullptr, "dumb"};
    // Upper-case only: the run upper-cases the name it opens.
    const std::string name =
        "E\x1B[2J\x1B]0;T\x07\x08\x7F\x9B"
        "1M.NA";
    for (const char* term : terms) {
        SCOPED_TRACE(term == nullptr ? "TERM unset" : term);
        PreparedRun prepared = PrepareRun("pty", FormatJam);
        WriteFile(prepared.installation.root + name,
                  "\x1B[31mRED\x1B[0m  \x1B]0;title\x07 \x07\x08\x0E\x0F\n"
                  "NORMAL  a line\n");
        const TerminalRun run = RunOnTerminal(prepared.installation.root, name, term);
        EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(run.bytes);
        EXPECT_NE(run.bytes.find("INDEX BUILD ALL"), std::string::npos);
        EXPECT_TRUE(NoControlBytes(run.bytes));
        RemoveTree(prepared.installation.root);
    }
}

// A fatal error on the display names nothing of the echolist, but the echolist
// name was announced in line mode before.
TEST(TerminalOutput, MissingEcholistWithControlBytesInItsName) {
    PreparedRun prepared = PrepareRun("ptyfatal", FormatJam);
    const TerminalRun run = RunOnTerminal(prepared.installation.root,
                                          "NO\x1B[?1049hSUCH\x1B"
                                          "c",
                                          "dumb");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(NoControlBytes(run.bytes));
    RemoveTree(prepared.installation.root);
}

// Redirected into files (a log, cron), the run's standard output and error
// read as on a terminal in the same locale: glyphs in a UTF-8 locale, the
// display's ASCII stand-ins in "C"; lines end in LF; no control byte of the
// echolist name gets in.
TEST(TerminalOutput, RedirectedRunReadsAsOnATerminal) {
    struct Case {
        const char* locale;
        const char* areasLine;
        bool utf8;
    };
    const Case cases[] = {
        {"C.UTF-8", "\n   \u2514 Telegard areas\n", true},
        {"C", "\n   + Telegard areas\n", false},
    };
    const std::string name =
        "E\x1B[2J\x07\r\x9B"
        "1M.NA";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        PreparedRun prepared = PrepareRun("log", FormatJam);
        WriteFile(prepared.installation.root + name, "NORMAL  a line\n");
        SetChildLocale(c.locale);
        const ChildResult run = RunZovekBinary(ZOVEK_BINARY, prepared.installation.root, {name});
        SetChildLocale(DefaultChildLocale);
        EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(run.out + run.err);
        EXPECT_EQ(run.out.rfind("\nZovek v1.00\n", 0), 0u) << ::testing::PrintToString(run.out);
        EXPECT_NE(run.out.find(c.areasLine), std::string::npos)
            << ::testing::PrintToString(run.out);
        for (const std::string* text : {&run.out, &run.err}) {
            EXPECT_TRUE(NoControlBytes(*text));
            EXPECT_EQ(text->find('\r'), std::string::npos);
            if (!c.utf8) {
                for (const char byte : *text) {
                    EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
                }
            }
        }
        RemoveTree(prepared.installation.root);
    }
}

}  // namespace
