// Terminal keys as the PC keyboard reports them: a curses key code or a typed
// character becomes the BIOS keystroke (scan code << 8 | character code).
#pragma once

#include <cstdint>

inline constexpr uint16_t KeystrokeNone = 0;  // nothing the PC keyboard would report

// isKeyCode: get_wch gave KEY_CODE_YES and value is a curses KEY_* code;
// otherwise value is the typed character (a Unicode code point).
uint16_t TranslateTerminalKey(bool isKeyCode, uint32_t value);
