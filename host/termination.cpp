#include "host/termination.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct SignalName {
    int signal;
    const char* name;
};
constexpr SignalName TerminationSignalNames[] = {
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
};
// Faults and aborts: the terminal is given back, then the signal's own action
// (a core dump) follows.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

volatile sig_atomic_t deferred;
volatile sig_atomic_t pending;
// Read by the handlers: a lock-free atomic is safe to load in one.
std::atomic<const TerminalSignalHooks*> terminalHooks{nullptr};
static_assert(std::atomic<const TerminalSignalHooks*>::is_always_lock_free);

void CallGiveBack() {
    const TerminalSignalHooks* hooks = terminalHooks.load();
    if (hooks != nullptr && hooks->giveBack != nullptr) {
        hooks->giveBack();
    }
}

void CallTakeAgain() {
    const TerminalSignalHooks* hooks = terminalHooks.load();
    if (hooks != nullptr && hooks->takeAgain != nullptr) {
        hooks->takeAgain();
    }
}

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
    CallGiveBack();
    _exit(ExitSignalBase + signal);
}

void OnCrash(int signal) {
    CallGiveBack();
    // SA_RESETHAND put the default action back and SA_NODEFER left the signal
    // unblocked: raising it again ends the program as the signal would have.
    raise(signal);
}

void OnStop(int signal) {
    CallGiveBack();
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
    CallTakeAgain();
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

void SetTerminalSignalHooks(const TerminalSignalHooks* hooks) {
    terminalHooks.store(hooks);
}

const char* TerminationSignalName(int signal) {
    for (const SignalName& entry : TerminationSignalNames) {
        if (entry.signal == signal) {
            return entry.name;
        }
    }
    return nullptr;
}
