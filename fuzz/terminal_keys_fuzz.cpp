// The terminal bridge's key translation over arbitrary input. The input is a
// sequence of five-byte items: a flag byte (bit 0: a curses key code) and a
// 32-bit little-endian value. Every keystroke given must be one a PC keyboard
// reports, and what it says must follow from the input:
// - a typed ASCII character keeps its character code (Ctrl-@ is 00h, DEL is
//   Backspace 0E08h), with the scan code of its key; control characters share
//   the scan code of their letter;
// - a typed character beyond ASCII is a code page 437 character with scan code
//   0, whose glyph is the character typed;
// - a key code gives an extended key (character 00h, a scan code of the
//   function, cursor or editing keys) or Enter, Backspace.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "host/cp437.h"
#include "terminal/terminal_keys.h"

namespace {

constexpr size_t ItemSize = 5;
constexpr int ScanShift = 8;
constexpr uint8_t ByteMask = 0xFF;
constexpr uint32_t FirstNonAscii = 0x80;
constexpr uint32_t Space = 0x20;
constexpr uint32_t Tilde = 0x7E;
constexpr uint32_t Delete = 0x7F;
constexpr uint32_t LastControlLetter = 0x1A;
constexpr uint32_t LowerCaseBase = 0x60;  // Ctrl-A (01h) is the key of 'a' (61h)
constexpr uint16_t KeystrokeCtrlAt = 0x0300;
constexpr uint16_t KeystrokeBackspace = 0x0E08;
constexpr uint16_t KeystrokeEscape = 0x011B;
constexpr uint16_t KeystrokeEnter = 0x1C0D;
constexpr uint8_t ScanLastMainKey = 0x39;  // the space bar

// Scan codes of the keys that report character 00h: F1-F10 plain, with Shift,
// Ctrl and Alt; F11, F12; the cursor and editing keys; Shift-Tab.
bool IsExtendedScan(uint8_t scan) {
    return (scan >= 0x3B && scan <= 0x44) || (scan >= 0x54 && scan <= 0x71) || scan == 0x85 ||
           scan == 0x86 || (scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E) ||
           scan == 0x0F;
}

uint8_t ScanOf(uint16_t keystroke) {
    return static_cast<uint8_t>(keystroke >> ScanShift);
}
uint8_t CharacterOf(uint16_t keystroke) {
    return static_cast<uint8_t>(keystroke & ByteMask);
}

void CheckCharacter(uint32_t value, uint16_t keystroke) {
    const uint8_t scan = ScanOf(keystroke);
    const uint8_t character = CharacterOf(keystroke);
    if (value >= FirstNonAscii) {
        if (keystroke == KeystrokeNone) {
            return;
        }
        FuzzCheck(scan == 0 && character != 0, "a non-ASCII character comes as Alt-keypad");
        FuzzCheck(Cp437ToUnicode[character] == value, "its code page 437 glyph is what was typed");
        return;
    }
    if (value == 0) {
        FuzzCheck(keystroke == KeystrokeCtrlAt, "Ctrl-@ is 0300h");
    } else if (value == Delete) {
        FuzzCheck(keystroke == KeystrokeBackspace, "DEL is Backspace");
    } else if (value == 0x1B) {
        FuzzCheck(keystroke == KeystrokeEscape, "Escape is 011Bh");
    } else if (value == '\r') {
        FuzzCheck(keystroke == KeystrokeEnter, "Enter is 1C0Dh");
    } else {
        FuzzCheck(character == value, "an ASCII character keeps its code");
        FuzzCheck(scan >= 1 && scan <= ScanLastMainKey, "an ASCII character has its key's scan");
    }
    if (value >= 1 && value <= LastControlLetter && value != 0x08 && value != 0x09 &&
        value != 0x0A && value != 0x0D) {
        const uint16_t letter = TranslateTerminalKey(false, value + LowerCaseBase);
        FuzzCheck(scan == ScanOf(letter), "Ctrl and a letter has the letter's scan code");
    }
    if (value >= Space && value <= Tilde) {
        FuzzCheck(scan != 0, "a printable character has a key");
    }
}

void CheckKeyCode(uint16_t keystroke) {
    if (keystroke == KeystrokeNone) {
        return;
    }
    const uint8_t scan = ScanOf(keystroke);
    const uint8_t character = CharacterOf(keystroke);
    const bool plain = keystroke == KeystrokeEnter || keystroke == KeystrokeBackspace;
    FuzzCheck(plain || (character == 0 && IsExtendedScan(scan)),
              "a key code gives an extended key, Enter or Backspace");
}

uint32_t Value(const uint8_t* item) {
    return static_cast<uint32_t>(item[1]) | static_cast<uint32_t>(item[2]) << 8 |
           static_cast<uint32_t>(item[3]) << 16 | static_cast<uint32_t>(item[4]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + ItemSize <= size; at += ItemSize) {
        const bool isKeyCode = (data[at] & 1) != 0;
        const uint32_t value = Value(data + at);
        const uint16_t keystroke = TranslateTerminalKey(isKeyCode, value);
        FuzzCheck(TranslateTerminalKey(isKeyCode, value) == keystroke,
                  "the translation depends on the key alone");
        if (isKeyCode) {
            CheckKeyCode(keystroke);
        } else {
            CheckCharacter(value, keystroke);
        }
    }
    return 0;
}
