// The terminal's terminfo description: loaded once, then its strings come out
// expanded (parameters filled in, padding removed), ready to write.
#pragma once

#include <string>

// Load the description of TERM for the terminal on fd; false when there is
// none or it cannot address the cursor.
bool LoadTerminfo(int fd);
// Free the description LoadTerminfo loaded (a curses screen brings its own;
// the strings below then come from the screen's).
void ReleaseTerminfo();
// The number of colours the terminal has (0 when none).
int TerminfoColours();
// The named string capability ("sgr0", "smcup" ...), or "" when the terminal
// has none.
std::string TerminfoString(const char* name);
// A capability with one numeric parameter ("setaf", "setab").
std::string TerminfoString(const char* name, int parameter);
