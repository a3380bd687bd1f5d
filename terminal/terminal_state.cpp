/*
 * Keeps one record of the terminal's two modes and its control strings, from which a signal
 * handler can put the terminal back as found and later return it to the program's mode. The
 * program fills the record with the guarded signals blocked, so a handler never meets it half
 * written. The repaint flag goes the other way: taking the terminal again sets it, and the program
 * polls it.
 */
#include "terminal/terminal_state.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_output.h"
#include "host/termination.h"

namespace {

constexpr size_t ControlStringCapacity = 256;

// Written by the program with the termination signals blocked, read by their
// handlers.
struct SavedTerminal {
    volatile sig_atomic_t attached;
    volatile sig_atomic_t givenBack;
    volatile sig_atomic_t repaint;
    int fd;
    termios found;
    termios used;
    char leave[ControlStringCapacity];
    size_t leaveLength;
    char enter[ControlStringCapacity];
    size_t enterLength;
};

SavedTerminal saved;

constexpr int GuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGQUIT};

// Blocks the signals whose handlers read the saved state while it changes.
struct SignalGuard {
    sigset_t previous;
    SignalGuard() {
        sigset_t block;
        sigemptyset(&block);
        for (int signal : GuardedSignals) {
            sigaddset(&block, signal);
        }
        sigprocmask(SIG_BLOCK, &block, &previous);
    }
    ~SignalGuard() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;
};

constexpr TerminalSignalHooks SignalHooks = {.giveBack = GiveTerminalBack,
                                             .takeAgain = TakeTerminalAgain};

size_t CopyControlString(char* field, const char* text, size_t length) {
    // Part of a control string could leave the terminal in the middle of a command, so 255 bytes
    // are kept whole and 256 not at all.
    const size_t kept = length < ControlStringCapacity ? length : 0;  // too long: none at all
    if (kept > 0) {
        std::memcpy(field, text, kept);
    }
    return kept;
}

}  // namespace

void TerminalStateAttach(int fd, const termios& found, const termios& used) {
    SignalGuard guard;
    // The termination handlers give this terminal back once it is attached.
    SetTerminalSignalHooks(&SignalHooks);
    saved.fd = fd;
    saved.found = found;
    saved.used = used;
    saved.leaveLength = 0;
    saved.enterLength = 0;
    saved.givenBack = 0;
    saved.repaint = 0;
    saved.attached = 1;
}

void TerminalStateSetMode(const termios& used, const char* leave, size_t leaveLength,
                          const char* enter, size_t enterLength) {
    SignalGuard guard;
    saved.used = used;
    saved.leaveLength = CopyControlString(saved.leave, leave, leaveLength);
    saved.enterLength = CopyControlString(saved.enter, enter, enterLength);
}

void TerminalStateDetach() {
    SignalGuard guard;
    saved.attached = 0;
}

void GiveTerminalBack() {
    if (saved.attached == 0 || saved.givenBack != 0) {
        return;
    }
    const int savedErrno = errno;
    // The leave string goes out while the working modes still hold; only then do the found ones
    // return.
    WriteWholeToFd(saved.fd, saved.leave, saved.leaveLength);
    tcsetattr(saved.fd, TCSANOW, &saved.found);
    saved.givenBack = 1;
    errno = savedErrno;
}

void TakeTerminalAgain() {
    if (saved.attached == 0) {
        return;
    }
    const int savedErrno = errno;
    tcsetattr(saved.fd, TCSANOW, &saved.used);
    // Without a give-back, as when SIGSTOP halted the process, the display was not left, so only
    // the modes and the repaint request are renewed.
    if (saved.givenBack != 0) {
        WriteWholeToFd(saved.fd, saved.enter, saved.enterLength);
    }
    saved.givenBack = 0;
    saved.repaint = 1;
    errno = savedErrno;
}

bool TakeRepaintRequest() {
    if (saved.repaint == 0) {
        return false;
    }
    // Cleared before the caller repaints, so a signal arriving during that repaint asks for
    // another.
    saved.repaint = 0;
    return true;
}
