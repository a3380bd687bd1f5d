#include "host/termination.h"

#include <signal.h>
#include <unistd.h>

#include "terminal/terminal_state.h"

namespace {

constexpr int ExitSignalBase = 128;

constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Faults and aborts: the terminal is given back, then the signal's own action
// (a core dump) follows.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

volatile sig_atomic_t deferred;
volatile sig_atomic_t pending;

void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void OnTermination(int signal) {
    if (deferred != 0) {
        if (pending == 0) {
            pending = signal;
        }
        return;
    }
    GiveTerminalBack();
    _exit(ExitSignalBase + signal);
}

void OnCrash(int signal) {
    GiveTerminalBack();
    // SA_RESETHAND put the default action back and SA_NODEFER left the signal
    // unblocked: raising it again ends the program as the signal would have.
    raise(signal);
}

void OnStop(int signal) {
    GiveTerminalBack();
    Install(signal, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(signal);
    // Continued: SIGCONT took the terminal again.
    Install(signal, OnStop, SA_RESTART);
}

void OnContinue(int) {
    TakeTerminalAgain();
}

}  // namespace

void InstallTerminationHandlers() {
    for (int signal : TerminationSignals) {
        Install(signal, OnTermination, SA_RESTART);
    }
    for (int signal : CrashSignals) {
        Install(signal, OnCrash, static_cast<int>(SA_RESETHAND | SA_NODEFER));
    }
    Install(SIGTSTP, OnStop, SA_RESTART);
    Install(SIGCONT, OnContinue, SA_RESTART);
}

void SetTerminationDeferred(bool on) {
    deferred = on ? 1 : 0;
}

int PendingTermination() {
    return pending;
}
