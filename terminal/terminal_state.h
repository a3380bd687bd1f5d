// What a signal handler needs to give the terminal back and to take it again,
// kept ready so that both are async-signal-safe: the terminal's modes as found
// and as the program uses them, and the control strings, already expanded,
// that leave and re-enter the full-screen display.
#pragma once

#include <termios.h>

#include <cstddef>

// The bridge has the terminal on fd: found is the state to give back, used the
// state the program works in.
void TerminalStateAttach(int fd, const termios& found, const termios& used);
// The program's working mode changed (the display went up or down), with the
// strings that leave and re-enter it (empty in line mode).
void TerminalStateSetMode(const termios& used, const char* leave, size_t leaveLength,
                          const char* enter, size_t enterLength);
// The terminal is back as found for good: nothing is left to restore.
void TerminalStateDetach();

// Async-signal-safe, and the termination handlers' hooks from the first attach
// on. Give the terminal back as found (leaving the display); take it again in
// the working mode (re-entering the display). Both do nothing when no terminal
// is attached.
void GiveTerminalBack();
void TakeTerminalAgain();
// True once after the terminal was taken again: the display must be repainted.
bool TakeRepaintRequest();
