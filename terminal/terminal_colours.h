// The 16 PC text colours on a terminal: the PC attribute byte (background in
// the high four bits, foreground in the low four) as the nearest colours and
// video attributes the terminal has.
#pragma once

#include <cstdint>

// How a terminal with some number of colours shows one PC attribute. Colour
// indices are terminal colour numbers (the ANSI order: black, red, green,
// yellow, blue, magenta, cyan, white, then the bright eight); ColourNone when
// the terminal has no colour to give.
struct TerminalCellStyle {
    short foreground;
    short background;
    bool bold;     // stands in for a bright foreground on an 8-colour terminal
    bool reverse;  // stands in for a non-black background without colour
};

inline constexpr short ColourNone = -1;
inline constexpr int ColoursBright = 16;  // a terminal with this many shows all 16
inline constexpr int ColoursBasic = 8;    // bright foregrounds become bold

// The terminal colour number of PC colour 0-15 on a 16-colour terminal.
short PcColourToTerminal(uint8_t pcColour);
// The style of attribute on a terminal with colours colours (0: none).
TerminalCellStyle MapPcAttribute(uint8_t attribute, int colours);
