/*
 * Checks the translation of curses input into 16-bit PC keystrokes, with the scan code in the high
 * byte and the character in the low byte. TranslateTerminalKey handles a key that came alone;
 * TranslateAltKey decides whether a key that came with an Escape belongs to it.
 */
#include "terminal/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// isKeyCode is needed beside value because curses key codes overlap character numbers: in ncurses
// KEY_UP is 0x103, which is also a letter in Unicode.
struct KeyCase {
    const char* name;
    bool isKeyCode;
    uint32_t value;
    uint16_t keystroke;
};

TEST(TerminalKeys, TranslatesAsThePcKeyboardReports) {
    // The scan code names the physical key, so 'a', 'A' and Ctrl-A share 0x1E and differ in the
    // low byte alone. Cursor and function keys have 0 as the character. Characters outside ASCII
    // carry their code page 437 byte with scan code 0, as 0xE9 gives 0x0082.
    const KeyCase cases[] = {
        {"Escape", false, 0x1B, 0x011B},
        {"Enter (CR)", false, 0x0D, 0x1C0D},
        {"keypad Enter", true, KEY_ENTER, 0x1C0D},
        {"Backspace as DEL", false, 0x7F, 0x0E08},
        {"Backspace as BS", false, 0x08, 0x0E08},
        {"curses Backspace", true, KEY_BACKSPACE, 0x0E08},
        {"Tab", false, 0x09, 0x0F09},
        {"Shift-Tab", true, KEY_BTAB, 0x0F00},
        {"a", false, 'a', 0x1E61},
        {"A", false, 'A', 0x1E41},
        {"z", false, 'z', 0x2C7A},
        {"m", false, 'm', 0x326D},
        {"1", false, '1', 0x0231},
        {"0", false, '0', 0x0B30},
        {"!", false, '!', 0x0221},
        {"space", false, ' ', 0x3920},
        {"~", false, '~', 0x297E},
        {"/", false, '/', 0x352F},
        {"Ctrl-A", false, 0x01, 0x1E01},
        {"Ctrl-Z", false, 0x1A, 0x2C1A},
        {"Up", true, KEY_UP, 0x4800},
        {"Down", true, KEY_DOWN, 0x5000},
        {"Left", true, KEY_LEFT, 0x4B00},
        {"Right", true, KEY_RIGHT, 0x4D00},
        {"Home", true, KEY_HOME, 0x4700},
        {"End", true, KEY_END, 0x4F00},
        {"PgUp", true, KEY_PPAGE, 0x4900},
        {"PgDn", true, KEY_NPAGE, 0x5100},
        {"Ins", true, KEY_IC, 0x5200},
        {"Del", true, KEY_DC, 0x5300},
        {"F1", true, static_cast<uint32_t>(KEY_F(1)), 0x3B00},
        {"F5", true, static_cast<uint32_t>(KEY_F(5)), 0x3F00},
        {"F10", true, static_cast<uint32_t>(KEY_F(10)), 0x4400},
        {"Shift-F1", true, static_cast<uint32_t>(KEY_F(13)), 0x5400},
        {"e acute", false, 0xE9, 0x0082},
        {"box corner", false, 0x250C, 0x00DA},
        {"unknown key code", true, KEY_MOUSE, KeystrokeNone},
        {"character without a code page 437 glyph", false, 0x4E2D, KeystrokeNone},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(TranslateTerminalKey(c.isKeyCode, c.value), c.keystroke) << "case " << c.name;
    }
}

TEST(TerminalKeys, EveryPrintableAsciiCharacterKeepsItsCodeWithAScanCode) {
    for (uint32_t c = 0x20; c <= 0x7E; ++c) {
        const uint16_t keystroke = TranslateTerminalKey(false, c);
        EXPECT_EQ(keystroke & 0xFF, c) << "character " << c;
        EXPECT_NE(keystroke >> 8, 0) << "character " << c;
    }
}

// What came with an Escape in one burst: Alt and a key, or the next key.
TEST(TerminalKeys, AnEscapeWithAKeyIsAltAndThatKey) {
    struct AltCase {
        const char* name;
        bool isKeyCode;
        uint32_t value;
        // False means the key is not part of an Alt combination; the keystroke in that row is then
        // a filler that is not compared.
        bool combined;
        uint16_t keystroke;
    };
    // Alt keeps the scan code of a letter and drops the character, so 'x' and 'X' both give
    // 0x2D00. The digit row runs from 0x78 for 1 up to 0x81 for 0. An unknown sequence is still
    // combined, but yields no keystroke.
    const AltCase cases[] = {
        {"Alt-x", false, 'x', true, 0x2D00},
        {"Alt-Shift-X", false, 'X', true, 0x2D00},
        {"Alt-1", false, '1', true, 0x7800},
        {"Alt-9", false, '9', true, 0x8000},
        {"Alt-0", false, '0', true, 0x8100},
        {"Alt-minus", false, '-', true, 0x8200},
        {"Alt-equals", false, '=', true, 0x8300},
        {"an unknown sequence", false, '[', true, KeystrokeNone},
        {"Alt-Enter", false, 0x0D, true, KeystrokeNone},
        {"a second Escape", false, 0x1B, false, 0},
        {"a key code", true, KEY_UP, false, 0},
        {"a resize", true, KEY_RESIZE, false, 0},
    };
    for (const AltCase& c : cases) {
        // Starts at a value the Alt keystrokes in the table do not use, so a call that left it
        // unwritten would fail those rows.
        uint16_t keystroke = 0xFFFF;
        EXPECT_EQ(TranslateAltKey(c.isKeyCode, c.value, keystroke), c.combined) << c.name;
        if (c.combined) {
            EXPECT_EQ(keystroke, c.keystroke) << c.name;
        }
    }
}

}  // namespace
