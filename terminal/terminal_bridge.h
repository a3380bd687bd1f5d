// The terminal bridge: shows the emulated screen on the real terminal, turns
// terminal keys into PC keystrokes, and gives the terminal back on every exit.
#pragma once

// Read the locale's character type (for every text the program shows, on a
// terminal or not), then attach to the terminal when standard output is one
// and TERM names a usable terminal; otherwise nothing is drawn and no key is
// read.
//
// Line mode: console text in its colours, code page 437 as glyphs. The display
// goes up on the alternate screen when the console screen is cleared and is
// left at the first line-mode output after auto-scrolling is switched back on
// (or at exit). Leaving, the bridge compares the emulated screen with the one
// the last line-mode output left: when the run put it back, the terminal shows
// what it showed before; otherwise the display's 25 rows are printed into the
// normal screen. Keys typed before the display goes up stay queued in the
// terminal and reach the BIOS keyboard buffer once it is up.
//
// A terminal of fewer than 80 columns or 25 rows cannot show the display
// whole: the bridge does not attach, and when the display would go up,
// standard error gets one line saying so.
void StartTerminalBridge();
// Whether the display is shown on a terminal (the bridge attached): a person
// may be reading it.
bool TerminalShowsDisplay();
