// Terminal keys as the PC keyboard reports them: a curses key code or a typed
// character becomes the BIOS keystroke (scan code << 8 | character code).
#pragma once

#include <cstdint>

inline constexpr uint16_t KeystrokeNone = 0;  // nothing the PC keyboard would report

// isKeyCode: get_wch gave KEY_CODE_YES and value is a curses KEY_* code;
// otherwise value is the typed character (a Unicode code point).
uint16_t TranslateTerminalKey(bool isKeyCode, uint32_t value);

// value reached the terminal together with an Escape, as a terminal sends a
// key pressed with Alt (Meta): true when the two make one Alt keystroke,
// stored in keystroke (KeystrokeNone for a combination the PC keyboard does
// not report); false when the Escape is a key of its own and value the next.
bool TranslateAltKey(bool isKeyCode, uint32_t value, uint16_t& keystroke);
