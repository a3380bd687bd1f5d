// The program in a real terminal: an 80 x 25 tmux pane running a shell, typed
// at with send-keys and read with capture-pane.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/terminal/tmux_session.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds ShortWait{30000};
constexpr milliseconds LongWait{60000};
constexpr milliseconds ProcessPoll{5};
// Without the kernel's wait channel to tell where a process sleeps, asleep
// this long counts as waiting.
constexpr milliseconds SettleWithoutWaitChannel{300};
constexpr size_t RecordSize = sizeof(MessageAreaRecord);
// The terminal's modes after the run; the marker is split in the command so
// that only the output holds it whole.
constexpr char TerminalModesCommand[] =
    "stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e -icanon -e -echo"
    " | tr '\\n' ' '; echo STTY-''DONE";
constexpr char TerminalModesDone[] = "STTY-DONE\n";

// The program under test; ZOVEK_TEST_BINARY names another build of it.
std::string ProgramPath() {
    const char* other = std::getenv("ZOVEK_TEST_BINARY");
    return other != nullptr ? other : ZOVEK_BINARY;
}

bool PeersRequired() {
    const char* value = std::getenv("ZOVEK_REQUIRE_PEERS");
    return value != nullptr && std::string(value) == "1";
}

#define REQUIRE_TMUX()                             \
    do {                                           \
        std::string reason;                        \
        if (!TmuxAvailable(reason)) {              \
            if (PeersRequired()) {                 \
                FAIL() << reason;                  \
            }                                      \
            GTEST_SKIP() << "SKIPPED: " << reason; \
        }                                          \
    } while (0)

std::string ProcFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The state letter of a process ('S' asleep, 'T' stopped), or 0.
char ProcessState(pid_t pid) {
    const std::string stat = ProcFile(pid, "stat");
    const size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : 0;
}

// Wait until a process sleeps in a read of a pipe.
bool WaitUntilReadingPipe(pid_t pid, milliseconds deadline) {
    const auto start = std::chrono::steady_clock::now();
    auto asleepSince = start;
    bool asleep = false;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const bool sleeping = ProcessState(pid) == 'S';
        const std::string channel = ProcFile(pid, "wchan");
        if (sleeping && channel.find("pipe") != std::string::npos) {
            return true;
        }
        const bool channelHidden = channel.empty() || channel == "0";
        if (sleeping && channelHidden) {
            if (!asleep) {
                asleepSince = now;
            }
            if (now - asleepSince >= SettleWithoutWaitChannel) {
                return true;
            }
        }
        asleep = sleeping && channelHidden;
        if (now - start >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(ProcessPoll);
    }
}

std::string EchoTag(int n) {
    std::string digits = std::to_string(n);
    return "ECHO" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

std::vector<std::pair<std::string, std::string>> Echoes(int count) {
    std::vector<std::pair<std::string, std::string>> echoes;
    for (int n = 1; n <= count; ++n) {
        echoes.emplace_back(EchoTag(n), "Echo number " + std::to_string(n));
    }
    return echoes;
}

// A shell in a tmux pane at the root of an installation, and the program.
struct PaneRun {
    Installation installation;
    TmuxSession session;
    bool ready = false;

    PaneRun(const std::string& label, const InstallationOptions& options, int columns = 80,
            int rows = 25) {
        installation = MakeInstallation(label, options);
        ready = StartTmuxSession(session, installation.root, columns, rows);
        std::string capture;
        ready = ready && WaitForText(session, "$", ShortWait, capture);
    }
    ~PaneRun() {
        StopTmuxSession(session);
        if (std::getenv("ZOVEK_TMUX_KEEP") == nullptr) {
            RemoveTree(installation.root);
        }
    }
    PaneRun(const PaneRun&) = delete;
    PaneRun& operator=(const PaneRun&) = delete;

    // A marker line, then the program (with environment settings before it)
    // and its exit code after it. The program writes its process id first, so
    // that a test can signal it.
    // An option (option, not empty) goes before the echolist.
    void Run(const std::string& echolist, const std::string& environment = "",
             const std::string& option = "") {
        std::string capture;
        TypeLine(session, "echo BEFORE-RUN");
        WaitForText(session, "\nBEFORE-RUN", ShortWait, capture);
        TypeLine(session, environment + " sh -c 'echo $$ > zovek.pid; exec \"$0\" \"$@\"' " +
                              ShellQuote(ProgramPath()) + " " +
                              (option.empty() ? "" : ShellQuote(option) + " ") +
                              ShellQuote(echolist) + "; echo EXIT=$?");
    }

    // The shell's line after the run: EXIT= and a digit at the start of a row
    // (the typed command, wrapped, may put its EXIT=$? there).
    bool WaitForExit(std::string& capture, milliseconds deadline = LongWait) {
        return WaitForPane(
            session,
            [](const std::string& c) {
                for (size_t at = c.find("\nEXIT="); at != std::string::npos;
                     at = c.find("\nEXIT=", at + 1)) {
                    const size_t digit = at + 6;
                    if (digit < c.size() && c[digit] >= '0' && c[digit] <= '9') {
                        return true;
                    }
                }
                return false;
            },
            deadline, capture);
    }

    pid_t ProgramPid() const {
        return static_cast<pid_t>(std::atol(ReadFile(installation.root + "zovek.pid").c_str()));
    }

    // The pane shows text and the program sleeps reading a pipe: it has taken
    // what came so far and waits for more.
    bool WaitUntilWaiting(const std::string& text) {
        std::string capture;
        const pid_t pid = ProgramPid();
        return WaitForText(session, text, LongWait, capture) && pid > 0 &&
               WaitUntilReadingPipe(pid, LongWait);
    }

    // The finished display drawn down to lastText, captured in colours once
    // (the run leaves it a second later); gives it plain and coloured.
    bool WaitForFinishedDisplay(const std::string& lastText, std::string& capture,
                                std::string& coloured) {
        const bool shown = WaitForPane(
            session,
            [&](const std::string& c) {
                const std::string plain = WithoutColours(c);
                return plain.find("Finished; exiting") != std::string::npos &&
                       plain.find(lastText) != std::string::npos;
            },
            LongWait, coloured, true);
        capture = WithoutColours(coloured);
        return shown;
    }

    size_t AreaFileSize() const { return ReadFile(installation.areasFile).size(); }
};

InstallationOptions BasicOptions(int echoes) {
    InstallationOptions options;
    options.records = {MakeAreaRecord("Existing area", "EXISTING", 1)};
    options.indexNames = {"EXISTING"};
    options.createBases = 0;
    options.echolist = EcholistBytes(Echoes(echoes));
    return options;
}

// The echolist as a pipe the test writes entry by entry: the run waits on it
// with the display up, at a point the test chooses.
struct EcholistPipe {
    std::string path;
    int fd = -1;
    explicit EcholistPipe(const std::string& root) : path(root + "ECHOES.NA") {
        signal(SIGPIPE, SIG_IGN);
        made = mkfifo(path.c_str(), 0600) == 0;
    }
    ~EcholistPipe() { Close(); }
    EcholistPipe(const EcholistPipe&) = delete;
    EcholistPipe& operator=(const EcholistPipe&) = delete;
    // Wait for the run to open the pipe.
    bool Open(milliseconds deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (fd < 0 && std::chrono::steady_clock::now() < end) {
            fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) {
                std::this_thread::sleep_for(milliseconds(20));
            }
        }
        return fd >= 0;
    }
    bool Write(int first, int last) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (int n = first; n <= last; ++n) {
            entries.emplace_back(EchoTag(n), "Echo number " + std::to_string(n));
        }
        const std::string bytes = EcholistBytes(entries);
        return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    void Close() {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    bool made = false;
};

// The run started in the pane on the echolist pipe, which it opens once its
// display is up, and entries 1 to entries written to it.
::testing::AssertionResult StartOnPipe(PaneRun& pane, EcholistPipe& echolist, int entries,
                                       const std::string& environment = "") {
    if (!pane.ready || !echolist.made) {
        return ::testing::AssertionFailure() << "no pane or no pipe";
    }
    pane.Run("echoes.na", environment);
    if (!echolist.Open(ShortWait)) {
        return ::testing::AssertionFailure() << "the run did not open the echolist";
    }
    if (!echolist.Write(1, entries)) {
        return ::testing::AssertionFailure() << "the entries did not reach the pipe";
    }
    return ::testing::AssertionSuccess();
}

int LineIndex(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool DisplayGone(const std::string& capture) {
    return capture.find("Activity") == std::string::npos &&
           capture.find("Press <Escape> to abort") == std::string::npos &&
           capture.find("\u250C") == std::string::npos;
}

// The closing lines follow the program's earlier lines on the normal screen,
// and with keepsShellLines the shell's lines before the run too.
void ExpectPreRunScreenBack(const std::string& capture, bool keepsShellLines = true) {
    const std::vector<std::string> lines = PaneLines(capture);
    EXPECT_TRUE(DisplayGone(capture)) << capture;
    const int marker = LineIndex(lines, "BEFORE-RUN");
    const int banner = LineIndex(lines, "Zovek v1.00");
    const int reading = LineIndex(lines, " - Reading configuration");
    const int elapsed = LineIndex(lines, " - Elapsed time: ");
    const int reminder = LineIndex(lines, "'INDEX BUILD ALL'");
    if (keepsShellLines) {
        EXPECT_GE(marker, 0) << capture;
        EXPECT_LT(marker, banner) << capture;
    }
    EXPECT_GE(banner, 0) << capture;
    EXPECT_LT(banner, reading) << capture;
    EXPECT_LT(reading, elapsed) << capture;
    EXPECT_LT(elapsed, reminder) << capture;
}

TEST(TerminalTmux, DisplayShowsTheRunThenThePreRunScreenComesBack) {
    REQUIRE_TMUX();
    PaneRun pane("tmdisp", BasicOptions(20));
    ASSERT_TRUE(pane.ready);
    pane.Run("echoes.na");

    std::string capture;
    std::string colouredCapture;
    ASSERT_TRUE(pane.WaitForFinishedDisplay("Added ECHO0020", capture, colouredCapture)) << capture;
    std::vector<std::string> rows = PaneLines(capture);
    ASSERT_GE(rows.size(), 25u) << capture;
    std::string horizontal;
    for (int i = 0; i < 78; ++i) {
        horizontal += "\u2500";
    }
    EXPECT_EQ(rows[0], "\u250C" + horizontal + "\u2510") << capture;
    EXPECT_EQ(rows[1].rfind("\u2502 Zovek v1.00", 0), 0u) << rows[1];
    EXPECT_EQ(
        rows[2].rfind("\u2502 Automatically add message areas to your Telegard v3.02+ BBS", 0), 0u)
        << rows[2];
    EXPECT_EQ(rows[3], "\u2514" + horizontal + "\u2518");
    EXPECT_EQ(rows[4].rfind("\u250C\u2500 Messages \u2500", 0), 0u) << rows[4];
    EXPECT_EQ(rows[5].rfind("\u2502 Finished; exiting", 0), 0u) << rows[5];
    EXPECT_EQ(rows[7].rfind("\u250C\u2500 Activity \u2500", 0), 0u) << rows[7];
    // Twenty activity lines after the opening one: the pane's 15 rows hold the
    // last fifteen, the first five and the opening line scrolled away.
    for (int n = 6; n <= 20; ++n) {
        const std::string& row = rows[static_cast<size_t>(8 + n - 6)];
        EXPECT_EQ(row.rfind("\u2502 Added " + EchoTag(n) + ": Echo number " + std::to_string(n), 0),
                  0u)
            << row;
        EXPECT_EQ(row.substr(row.size() - 3), "\u2502") << row;
    }
    EXPECT_EQ(capture.find("Opening echolist"), std::string::npos);
    EXPECT_EQ(rows[24].rfind(" Press <Escape> to abort", 0), 0u) << rows[24];

    // Colours: the status line white on blue, the frames blue.
    const std::vector<std::string> coloured = PaneLines(colouredCapture);
    ASSERT_GE(coloured.size(), 25u);
    EXPECT_NE(coloured[24].find("44"), std::string::npos) << coloured[24];
    EXPECT_NE(coloured[0].find("34"), std::string::npos) << coloured[0];

    ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
    EXPECT_NE(capture.find("EXIT=0"), std::string::npos) << capture;
    ExpectPreRunScreenBack(capture);
    EXPECT_EQ(pane.AreaFileSize(), 21 * RecordSize);
}

// On a terminal the display shows the activity lines: --verbose adds none to
// the screen the run gives back.
TEST(TerminalTmux, VerboseChangesNothingOnATerminal) {
    REQUIRE_TMUX();
    PaneRun pane("tmverb", BasicOptions(3));
    ASSERT_TRUE(pane.ready);
    pane.Run("echoes.na", "", "--verbose");
    std::string capture;
    std::string coloured;
    ASSERT_TRUE(pane.WaitForFinishedDisplay("Added " + EchoTag(3), capture, coloured)) << capture;
    ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
    EXPECT_NE(capture.find("EXIT=0"), std::string::npos) << capture;
    ExpectPreRunScreenBack(capture);
    EXPECT_EQ(capture.find("Added "), std::string::npos) << capture;
    EXPECT_EQ(pane.AreaFileSize(), 4 * RecordSize);
}

TEST(TerminalTmux, EscapeEndsTheRunAndThePreRunScreenComesBack) {
    REQUIRE_TMUX();
    InstallationOptions options = BasicOptions(0);
    options.echolist.reset();
    PaneRun pane("tmesc", options);
    EcholistPipe echolist(pane.installation.root);
    ASSERT_TRUE(StartOnPipe(pane, echolist, 3));

    // The pipe is opened once the display is up; the run takes the three
    // entries and waits for the next, Escape waiting for it on the terminal.
    ASSERT_TRUE(pane.WaitUntilWaiting("Added ECHO0003"));
    std::string capture;
    TypeKeys(pane.session, "Escape");
    ASSERT_TRUE(WaitForUnreadInput(pane.session, 1, ShortWait));
    ASSERT_TRUE(echolist.Write(4, 4));
    ASSERT_TRUE(WaitForText(pane.session, "Escape pressed -- aborting", LongWait, capture))
        << capture;
    echolist.Close();
    ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
    EXPECT_NE(capture.find("EXIT=0"), std::string::npos) << capture;
    ExpectPreRunScreenBack(capture);
    EXPECT_NE(capture.find(" - Stopped by Escape before the end of the echolist\n"),
              std::string::npos)
        << capture;
    EXPECT_EQ(pane.AreaFileSize(), 5 * RecordSize);
}

// Alt and a key, or a key sequence curses does not know, come as an Escape
// and more in one burst: neither is the Escape key.
TEST(TerminalTmux, AltKeysAndUnknownSequencesDoNotAbort) {
    REQUIRE_TMUX();
    InstallationOptions options = BasicOptions(0);
    options.echolist.reset();
    PaneRun pane("tmalt", options);
    EcholistPipe echolist(pane.installation.root);
    ASSERT_TRUE(StartOnPipe(pane, echolist, 3));
    ASSERT_TRUE(pane.WaitUntilWaiting("Added ECHO0003"));
    TypeKeys(pane.session, "M-x");
    TypeKeys(pane.session, "-l " + ShellQuote("\x1B[99~"));
    TypeKeys(pane.session, "M-1");
    const int typedBytes = 2 + 5 + 2;
    ASSERT_TRUE(WaitForUnreadInput(pane.session, typedBytes, ShortWait));
    // One key is taken after each entry: enough entries for all of them.
    ASSERT_TRUE(echolist.Write(4, 12));
    echolist.Close();
    std::string capture;
    ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
    EXPECT_NE(capture.find("EXIT=0"), std::string::npos) << capture;
    EXPECT_EQ(pane.AreaFileSize(), 13 * RecordSize);
}

TEST(TerminalTmux, FatalErrorLeavesTheDisplayWithThePromptBelow) {
    REQUIRE_TMUX();
    struct PaneSize {
        int columns;
        int rows;
    };
    // A larger pane has the display's rows at its top left.
    for (const PaneSize size : {PaneSize{80, 25}, PaneSize{132, 60}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        InstallationOptions options = BasicOptions(0);
        options.echolist.reset();
        PaneRun pane("tmfatal", options, size.columns, size.rows);
        ASSERT_TRUE(pane.ready);
        pane.Run("missing.na");

        std::string capture;
        ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
        const std::string history = CapturePane(pane.session, false, true);
        const std::vector<std::string> lines = PaneLines(history);
        EXPECT_NE(history.find("EXIT=2"), std::string::npos) << history;
        const int marker = LineIndex(lines, "BEFORE-RUN");
        const int title = LineIndex(lines, "\u2502 Zovek v1.00");
        const int error = LineIndex(lines, "\u2502 Error opening echolist!");
        const int status = LineIndex(lines, " Press <Escape> to abort");
        const int reason = LineIndex(lines, "zovek: cannot open echolist MISSING.NA (");
        const int exitLine = LineIndex(lines, "EXIT=2");
        EXPECT_LT(marker, title) << history;
        EXPECT_LT(title, error) << history;
        EXPECT_EQ(status, title + 23) << history;
        // The reason on standard error follows the display's way out.
        EXPECT_EQ(reason, status + 1) << history;
        EXPECT_GT(exitLine, reason) << history;
        EXPECT_EQ(lines[static_cast<size_t>(title - 1)].rfind("\u250C", 0), 0u) << history;

        // Printed in its colours: the status line still white on blue.
        const std::vector<std::string> coloured = PaneLines(CapturePane(pane.session, true, true));
        const int colouredStatus = LineIndex(coloured, "Press <Escape> to abort");
        ASSERT_GE(colouredStatus, 0);
        EXPECT_NE(coloured[static_cast<size_t>(colouredStatus)].find("44"), std::string::npos);
    }
}

// xterm has 8 colours; linux and vt100 have no alternate screen, so the
// program's own lines are drawn again where the display stood.
TEST(TerminalTmux, ThePreRunScreenComesBackOnOtherTerminalTypes) {
    REQUIRE_TMUX();
    struct TerminalType {
        const char* term;
        bool keepsShellLines;
    };
    for (const TerminalType type : {TerminalType{"xterm", true}, TerminalType{"linux", false},
                                    TerminalType{"vt100", false}}) {
        SCOPED_TRACE(type.term);
        PaneRun pane("tmterm", BasicOptions(20));
        ASSERT_TRUE(pane.ready);
        pane.Run("echoes.na", std::string("TERM=") + type.term);
        std::string capture;
        ASSERT_TRUE(WaitForText(pane.session, "Finished; exiting", LongWait, capture)) << capture;
        ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
        EXPECT_NE(capture.find("EXIT=0"), std::string::npos) << capture;
        ExpectPreRunScreenBack(capture, type.keepsShellLines);
    }
}

TEST(TerminalTmux, EscapeTypedBeforeTheDisplayEndsTheRunAfterTheFirstEcho) {
    REQUIRE_TMUX();
    InstallationOptions options = BasicOptions(10);
    options.writeMainConfig = false;
    PaneRun pane("tmearly", options);
    ASSERT_TRUE(pane.ready);
    // zovek.dat as a pipe: the configuration load waits on it while Escape is typed.
    const std::string mainConfig = pane.installation.root + "zovek.dat";
    ASSERT_EQ(mkfifo(mainConfig.c_str(), 0600), 0);
    pane.Run("echoes.na");
    std::string capture;
    ASSERT_TRUE(WaitForText(pane.session, " - Reading configuration", ShortWait, capture))
        << capture;
    TypeKeys(pane.session, "Escape");
    ASSERT_TRUE(
        WaitForUnreadInput(pane.session, 1, ShortWait));  // the key reaches the terminal first
    const std::string bytes = RecordBytes(MakeMainConfig(pane.installation.systemDirectory, 0));
    const int fd = open(mainConfig.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);

    ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
    EXPECT_NE(capture.find("EXIT=0"), std::string::npos) << capture;
    EXPECT_EQ(capture.find("^["), std::string::npos) << capture;
    ExpectPreRunScreenBack(capture);
    EXPECT_EQ(pane.AreaFileSize(), 2 * RecordSize);
}

TEST(TerminalTmux, SignalMidRunKeepsRecordsWholeAndGivesTheTerminalBack) {
    REQUIRE_TMUX();
    InstallationOptions options = BasicOptions(0);
    options.echolist.reset();
    PaneRun pane("tmsig", options);
    EcholistPipe echolist(pane.installation.root);
    ASSERT_TRUE(StartOnPipe(pane, echolist, 3));

    // The pipe is opened once the display is up; the run takes the three
    // entries and waits for the next.
    ASSERT_TRUE(pane.WaitUntilWaiting("Added ECHO0003"));
    std::string capture;
    const pid_t pid = pane.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // The signal is pending on the run once kill returns, and only noted: the
    // run finishes the next echo, then ends.
    ASSERT_TRUE(echolist.Write(4, 4));
    echolist.Close();
    ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
    EXPECT_NE(capture.find("EXIT=143"), std::string::npos) << capture;
    EXPECT_TRUE(DisplayGone(capture)) << capture;
    // What the run did, after the display's way out.
    EXPECT_NE(capture.find(" - Areas added: 4, skipped: 0\n - Stopped by signal SIGTERM\n"),
              std::string::npos)
        << capture;
    EXPECT_NE(capture.find("BEFORE-RUN"), std::string::npos) << capture;

    const std::string areas = ReadFile(pane.installation.areasFile);
    EXPECT_EQ(areas.size() % RecordSize, 0u);
    const std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(areas);
    ASSERT_EQ(records.size(), 5u);
    for (size_t i = 1; i < records.size(); ++i) {
        EXPECT_EQ(LengthPrefixedText(records[i].baseName), EchoTag(static_cast<int>(i)));
    }

    TypeLine(pane.session, TerminalModesCommand);
    ASSERT_TRUE(WaitForText(pane.session, TerminalModesDone, ShortWait, capture)) << capture;
    EXPECT_NE(capture.find("icanon echo STTY-DONE"), std::string::npos) << capture;
}

// Ctrl-Z gives the shell a sane terminal without the display on it, also on a
// terminal without an alternate screen; fg brings the display back.
TEST(TerminalTmux, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
    REQUIRE_TMUX();
    for (const char* term : {"tmux-256color", "linux"}) {
        SCOPED_TRACE(term);
        InstallationOptions options = BasicOptions(0);
        options.echolist.reset();
        PaneRun pane("tmstop", options);
        EcholistPipe echolist(pane.installation.root);
        // The run stops while it waits for the next entry, the display drawn.
        ASSERT_TRUE(StartOnPipe(pane, echolist, 1, std::string("TERM=") + term));
        ASSERT_TRUE(pane.WaitUntilWaiting("Added ECHO0001"));
        ASSERT_TRUE(echolist.Write(2, 3));
        ASSERT_TRUE(pane.WaitUntilWaiting("Added ECHO0003"));
        std::string capture;
        ASSERT_TRUE(WaitForText(pane.session, "Press <Escape> to abort", ShortWait, capture))
            << capture;

        TypeKeys(pane.session, "C-z");
        ASSERT_TRUE(WaitForText(pane.session, "Stopped", ShortWait, capture)) << capture;
        EXPECT_TRUE(DisplayGone(capture)) << capture;
        TypeLine(pane.session, TerminalModesCommand);
        ASSERT_TRUE(WaitForText(pane.session, TerminalModesDone, ShortWait, capture)) << capture;
        EXPECT_NE(capture.find("icanon echo STTY-DONE"), std::string::npos) << capture;

        // The run waits for its next entry: the display is redrawn once it comes.
        TypeLine(pane.session, "fg");
        ASSERT_TRUE(WaitUntilReadingPipe(pane.ProgramPid(), LongWait));  // continued, waiting
        ASSERT_TRUE(echolist.Write(4, 4));
        ASSERT_TRUE(WaitForText(pane.session, "Added ECHO0004", ShortWait, capture)) << capture;
        EXPECT_NE(capture.find("Press <Escape> to abort"), std::string::npos) << capture;
        echolist.Close();
        ASSERT_TRUE(WaitForText(pane.session, "INDEX BUILD ALL", LongWait, capture)) << capture;
        EXPECT_TRUE(DisplayGone(capture)) << capture;
        EXPECT_EQ(pane.AreaFileSize(), 5 * RecordSize);
    }
}

TEST(TerminalTmux, ControlBytesInTheEcholistShowAsGlyphs) {
    REQUIRE_TMUX();
    InstallationOptions options = BasicOptions(0);
    options.echolist = EcholistBytes({
        {"CLEAR\x1B[2J\x1B[H", "desc\x1B]2;PWNED\x07\x01\x7F"},
        {"CSI\x9B"
         "2J\x1B"
         "c",
         "\x1B[31mRED\x1B[5n\x0E\x1B(0lqk"},
    });
    PaneRun pane("tmctrl", options);
    ASSERT_TRUE(pane.ready);
    const std::string titleBefore = PaneFormat(pane.session, "#{pane_title}");
    pane.Run("echoes.na");

    std::string capture;
    std::string coloured;
    // Both base names keep an ESC byte, which DOS refuses: the entries are skipped.
    ASSERT_TRUE(pane.WaitForFinishedDisplay("Skipped CSI", capture, coloured)) << capture;
    const std::vector<std::string> rows = PaneLines(capture);
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[0].rfind("\u250C\u2500", 0), 0u) << capture;  // nothing cleared the screen
    EXPECT_NE(capture.find("Skipped CLEAR\u2190[2J\u2190[H: desc\u2190]2;PWNED\u2022\u263A\u2302"),
              std::string::npos)
        << capture;
    EXPECT_NE(capture.find("Skipped CSI\u00A22J\u2190c: \u2190[31mRED\u2190[5n\u266B\u2190(0lqk"),
              std::string::npos)
        << capture;
    EXPECT_EQ(PaneFormat(pane.session, "#{pane_title}"), titleBefore);

    ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
    EXPECT_NE(capture.find("EXIT=0"), std::string::npos) << capture;
    ExpectPreRunScreenBack(capture);
}

// A capture of a narrow pane with its lines as written: the row breaks of
// lines the pane wrapped taken out (as every row break, so one line follows
// the next without a break).
std::string Unwrapped(std::string capture) {
    capture.erase(std::remove(capture.begin(), capture.end(), '\n'), capture.end());
    return capture;
}

// A terminal narrower than 80 columns or shorter than 25 rows gets no display
// and one line saying why; the run goes on in line mode. A larger one shows
// the display at its top left.
TEST(TerminalTmux, TheDisplayNeedsEightyByTwentyFive) {
    REQUIRE_TMUX();
    struct PaneSize {
        int columns;
        int rows;
        bool display;
    };
    for (const PaneSize size :
         {PaneSize{40, 25, false}, PaneSize{80, 24, false}, PaneSize{132, 60, true}}) {
        const std::string shown =
            std::to_string(size.columns) + "\u00D7" + std::to_string(size.rows);
        SCOPED_TRACE(shown);
        PaneRun pane("tmsize", BasicOptions(5), size.columns, size.rows);
        ASSERT_TRUE(pane.ready);
        pane.Run("echoes.na");

        std::string capture;
        if (size.display) {
            std::string coloured;
            ASSERT_TRUE(pane.WaitForFinishedDisplay("Added ECHO0005", capture, coloured))
                << capture;
            const std::vector<std::string> rows = PaneLines(capture);
            ASSERT_GE(rows.size(), 26u);
            std::string horizontal;
            for (int i = 0; i < 78; ++i) {
                horizontal += "\u2500";
            }
            EXPECT_EQ(rows[0], "\u250C" + horizontal + "\u2510") << capture;
            EXPECT_NE(rows[24].find("Press <Escape> to abort"), std::string::npos) << capture;
            EXPECT_EQ(rows[25], "") << capture;
        }
        ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
        const std::string history = Unwrapped(CapturePane(pane.session, false, true));
        EXPECT_NE(history.find("EXIT=0"), std::string::npos) << history;
        EXPECT_TRUE(DisplayGone(history)) << history;
        const std::string note = "zovek: the terminal is " + shown +
                                 "; the display needs 80\u00D725, so the run shows no display";
        // Told once, between the program's lines before and after the run.
        const size_t told = history.find(note);
        if (size.display) {
            EXPECT_EQ(told, std::string::npos) << history;
        } else {
            EXPECT_NE(told, std::string::npos) << history;
            EXPECT_EQ(history.find(note, told + 1), std::string::npos) << history;
            EXPECT_LT(history.find(" - Reading configuration"), told) << history;
            EXPECT_LT(told, history.find(" - Areas added: 6, skipped: 0")) << history;
        }
        EXPECT_EQ(pane.AreaFileSize(), 6 * RecordSize);
    }
}

// Without a UTF-8 locale the size reads with a plain "x".
TEST(TerminalTmux, TheSmallTerminalLineWithoutUtf8) {
    REQUIRE_TMUX();
    PaneRun pane("tmsmallc", BasicOptions(1), 40, 25);
    ASSERT_TRUE(pane.ready);
    pane.Run("echoes.na", "LC_ALL=C");
    std::string capture;
    ASSERT_TRUE(pane.WaitForExit(capture)) << capture;
    const std::string history = Unwrapped(CapturePane(pane.session, false, true));
    EXPECT_NE(history.find("zovek: the terminal is 40x25; the display needs 80x25, so the run "
                           "shows no display"),
              std::string::npos)
        << history;
    EXPECT_NE(history.find("EXIT=0"), std::string::npos) << history;
}

}  // namespace
