// A tmux server of its own running a shell in an 80 x 25 pane, for driving
// the program as a person at a terminal would: type with send-keys, read the
// screen with capture-pane.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// False (and a reason) when tmux cannot be run here.
bool TmuxAvailable(std::string& reason);

struct TmuxSession {
    std::string socket;  // unique per session: -L socket
    bool started = false;
};

// A detached session whose pane runs sh in directory with LANG=C.UTF-8 and
// the prompt "$ ". False when the server did not start.
bool StartTmuxSession(TmuxSession& session, const std::string& directory, int columns = 80,
                      int rows = 25);
void StopTmuxSession(TmuxSession& session);

// Type text followed by Enter; type tmux key names ("Escape", "C-c").
void TypeLine(const TmuxSession& session, const std::string& text);
void TypeKeys(const TmuxSession& session, const std::string& keys);
// The pane's visible rows, plain or with the colours as escape sequences.
// withHistory adds the lines scrolled off the top.
std::string CapturePane(const TmuxSession& session, bool withColours = false,
                        bool withHistory = false);
// Capture until done(capture) holds or the deadline passes; gives the last
// capture, and whether it held.
bool WaitForPane(const TmuxSession& session, const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds deadline, std::string& capture,
                 bool withColours = false);
bool WaitForText(const TmuxSession& session, const std::string& text,
                 std::chrono::milliseconds deadline, std::string& capture);
// A tmux format for the pane ("#{pane_title}").
std::string PaneFormat(const TmuxSession& session, const std::string& format);
// Wait until the pane's terminal holds at least this many typed bytes that
// the program in it has not read yet.
bool WaitForUnreadInput(const TmuxSession& session, int bytes, std::chrono::milliseconds deadline);
void ResizePane(const TmuxSession& session, int columns, int rows);

// The pane's rows as lines (trailing blanks dropped by tmux).
std::vector<std::string> PaneLines(const std::string& capture);
// A capture with colours as plain text: the escape sequences removed.
std::string WithoutColours(const std::string& capture);
// A shell word for sh: text in single quotes.
std::string ShellQuote(const std::string& text);
