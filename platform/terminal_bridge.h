// The terminal bridge: shows the emulated screen on the real terminal, turns
// terminal keys into PC keystrokes, and gives the terminal back on every exit.
#pragma once

// Attach to the terminal when standard output is one and TERM names a usable
// terminal; otherwise nothing is drawn and no key is read.
void StartTerminalBridge();
