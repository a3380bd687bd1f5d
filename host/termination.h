// SIGINT, SIGTERM and SIGHUP. Until the run starts writing, such a signal ends
// the program at once (nothing has been written). While deferred, the signal is
// only noted: the run finishes the echo in hand, closes its streams and exits
// with 128 + the signal number.
#pragma once

// A program ended by a signal exits with this plus the signal's number, as a
// shell reports it.
inline constexpr int ExitSignalBase = 128;

void InstallTerminationHandlers();
void SetTerminationDeferred(bool deferred);
int PendingTermination();  // the signal number noted while deferred, or 0
// "SIGINT", "SIGTERM" or "SIGHUP" for one of those signals; null otherwise.
const char* TerminationSignalName(int signal);

// What the handlers do with the terminal, both async-signal-safe: give it back
// before the program ends or stops, take it again when the program goes on
// after a stop. The terminal side sets them when it takes the terminal; until
// then (null) a signal leaves the terminal alone.
struct TerminalSignalHooks {
    void (*giveBack)();
    void (*takeAgain)();
};
void SetTerminalSignalHooks(const TerminalSignalHooks* hooks);
