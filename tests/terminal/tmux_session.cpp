/*
 * Drives tmux by building one shell command line per operation and running it through popen, so no
 * connection is held between calls. A session is just its socket name and a started flag:
 * StartTmuxSession fills in both, and the other calls use the socket to reach the same server and
 * its session named main. Input goes in through send-keys, and the waits poll the screen or the
 * pane's terminal until a condition holds or time runs out. Except at start, command failures are
 * not reported: a failed capture or format query simply gives empty text.
 */
#include "tests/terminal/tmux_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

constexpr std::chrono::milliseconds PollInterval{50};

// Together with the process id this keeps socket names apart: process 4711 gets zovek-term-4711-0,
// then zovek-term-4711-1, while a parallel test process has another id.
std::atomic<int> sessionCounter{0};

// Run a shell command line; its standard output, and its exit status.
int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    size_t got = 0;
    // The pipe is drained even when the caller wants no output; otherwise a command that prints a
    // lot could block on a full pipe or be killed by writing to a closed one.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output != nullptr) {
            output->append(buffer, got);
        }
    }
    const int status = pclose(pipe);
    // Death by a signal gives -1, the same as a failed popen, so callers need only compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Tmux(const TmuxSession& session) {
    // An empty configuration keeps the user's own tmux settings out of the tests. The trailing
    // space lets callers append the subcommand directly.
    return "tmux -f /dev/null -L " + session.socket + " ";
}

}  // namespace

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // A single quote cannot be escaped inside single quotes, so the word is closed, an
            // escaped quote added and the word reopened: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

bool TmuxAvailable(std::string& reason) {
    if (RunCommand("tmux -V >/dev/null 2>&1", nullptr) != 0) {
        reason = "tmux not installed (the terminal tests run the program in a tmux pane)";
        return false;
    }
    return true;
}

bool StartTmuxSession(TmuxSession& session, const std::string& directory, int columns, int rows) {
    session.socket = "zovek-term-" + std::to_string(getpid()) + "-" +
                     std::to_string(sessionCounter.fetch_add(1));
    // LC_ALL is emptied because a set value would override LANG, and ENV so that an interactive sh
    // reads no startup file.
    const std::string shell = "env -u TMUX LANG=C.UTF-8 LC_ALL= PS1='$ ' ENV= sh";
    // One tmux invocation carries the whole chain, with the options set before new-session so that
    // the first pane already gets them. The escaped semicolons reach tmux instead of ending the
    // shell command. With remain-on-exit the last screen can still be captured after the shell has
    // ended.
    const std::string command =
        Tmux(session) + "start-server \\; set-option -g default-terminal tmux-256color" +
        " \\; set-option -g status off \\; set-option -g remain-on-exit on" +
        " \\; new-session -d -s main -x " + std::to_string(columns) + " -y " +
        std::to_string(rows) + " -c " + ShellQuote(directory) + " " + ShellQuote(shell) +
        " >/dev/null 2>&1";
    session.started = RunCommand(command, nullptr) == 0;
    if (session.started) {
        ResizePane(session, columns, rows);
    }
    return session.started;
}

void StopTmuxSession(TmuxSession& session) {
    if (session.started) {
        RunCommand(Tmux(session) + "kill-server >/dev/null 2>&1", nullptr);
        session.started = false;
    }
}

void TypeLine(const TmuxSession& session, const std::string& text) {
    // With -l the text is typed literally, so the word Enter arrives as five letters; the real
    // Enter key needs the separate call below.
    RunCommand(Tmux(session) + "send-keys -t main -l " + ShellQuote(text) + " >/dev/null 2>&1",
               nullptr);
    TypeKeys(session, "Enter");
}

void TypeKeys(const TmuxSession& session, const std::string& keys) {
    // The keys are not quoted, so "Escape C-c" splits into two key names; they must hold nothing
    // the shell would interpret.
    RunCommand(Tmux(session) + "send-keys -t main " + keys + " >/dev/null 2>&1", nullptr);
}

std::string CapturePane(const TmuxSession& session, bool withColours, bool withHistory) {
    std::string out;
    RunCommand(Tmux(session) + "capture-pane -p " + (withColours ? "-e " : "") +
                   (withHistory ? "-S -200 " : "") + "-t main 2>/dev/null",
               &out);
    return out;
}

bool WaitForPane(const TmuxSession& session, const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds deadline, std::string& capture, bool withColours) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Capturing before looking at the clock means even a zero deadline gets one try, and on
        // failure the caller holds the screen that did not match.
        capture = CapturePane(session, withColours);
        if (done(capture)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(PollInterval);
    }
}

bool WaitForText(const TmuxSession& session, const std::string& text,
                 std::chrono::milliseconds deadline, std::string& capture) {
    return WaitForPane(
        session, [&](const std::string& c) { return c.find(text) != std::string::npos; }, deadline,
        capture);
}

std::string PaneFormat(const TmuxSession& session, const std::string& format) {
    std::string out;
    RunCommand(Tmux(session) + "display-message -p -t main " + ShellQuote(format) + " 2>/dev/null",
               &out);
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

bool WaitForUnreadInput(const TmuxSession& session, int bytes, std::chrono::milliseconds deadline) {
    const std::string tty = PaneFormat(session, "#{pane_tty}");
    // The terminal is only opened to be queried, never read, so the typed bytes stay for the
    // program. O_NOCTTY keeps it from becoming the test's controlling terminal. An empty path from
    // a failed query makes open fail.
    const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool arrived = false;
    for (;;) {
        int unread = 0;
        arrived = ioctl(fd, FIONREAD, &unread) == 0 && unread >= bytes;
        // Leaving by break on both outcomes takes them through the close below.
        if (arrived || std::chrono::steady_clock::now() >= end) {
            break;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    close(fd);
    return arrived;
}

void ResizePane(const TmuxSession& session, int columns, int rows) {
    RunCommand(Tmux(session) + "resize-window -t main -x " + std::to_string(columns) + " -y " +
                   std::to_string(rows) + " >/dev/null 2>&1",
               nullptr);
}

std::vector<std::string> PaneLines(const std::string& capture) {
    std::vector<std::string> lines;
    std::istringstream in(capture);
    std::string line;
    // The newline after the last row adds no extra line, while blank rows between others are kept
    // as empty strings.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string WithoutColours(const std::string& capture) {
    constexpr char Escape = '\x1B';
    std::string plain;
    for (size_t i = 0; i < capture.size(); ++i) {
        if (capture[i] == Escape && i + 1 < capture.size() && capture[i + 1] == '[') {
            // For ESC [ 3 1 m this steps to the 3, the inner loop stops at the m, and the outer
            // increment passes it. A sequence cut off by the end of the capture is dropped whole.
            i += 2;
            while (i < capture.size() && (capture[i] < '@' || capture[i] > '~')) {
                ++i;  // parameters up to the final byte
            }
            continue;
        }
        plain += capture[i];
    }
    return plain;
}
