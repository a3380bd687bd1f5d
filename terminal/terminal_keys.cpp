#include "terminal/terminal_keys.h"

#include <curses.h>

#include "host/cp437.h"
#include "host/host_text.h"

namespace {

constexpr int ScanShift = 8;

constexpr uint16_t Keystroke(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>(scan << ScanShift | character);
}

// Scan codes of the US keyboard (IBM PC/AT scan code set 1, as INT 16h 00h
// reports them).
constexpr uint8_t ScanEscape = 0x01;
constexpr uint8_t ScanBackspace = 0x0E;
constexpr uint8_t ScanTab = 0x0F;
constexpr uint8_t ScanEnter = 0x1C;
constexpr uint8_t ScanTwo = 0x03;    // Ctrl-@ is Ctrl-2
constexpr uint8_t ScanSix = 0x07;    // Ctrl-^ is Ctrl-6
constexpr uint8_t ScanMinus = 0x0C;  // Ctrl-_ is Ctrl-minus
constexpr uint8_t ScanBackslash = 0x2B;
constexpr uint8_t ScanRightBracket = 0x1B;
constexpr uint8_t ScanF1 = 0x3B;
constexpr uint8_t ScanShiftF1 = 0x54;
constexpr uint8_t ScanCtrlF1 = 0x5E;
constexpr uint8_t ScanAltF1 = 0x68;
constexpr uint8_t ScanF11 = 0x85;
constexpr uint8_t ScanF12 = 0x86;
constexpr uint8_t ScanHome = 0x47;
constexpr uint8_t ScanUp = 0x48;
constexpr uint8_t ScanPageUp = 0x49;
constexpr uint8_t ScanLeft = 0x4B;
constexpr uint8_t ScanCentre = 0x4C;
constexpr uint8_t ScanRight = 0x4D;
constexpr uint8_t ScanEnd = 0x4F;
constexpr uint8_t ScanDown = 0x50;
constexpr uint8_t ScanPageDown = 0x51;
constexpr uint8_t ScanInsert = 0x52;
constexpr uint8_t ScanDelete = 0x53;
constexpr uint8_t ScanAltOne = 0x78;  // Alt-1 to Alt-9, then Alt-0, Alt-minus, Alt-equals
constexpr uint8_t ScanAltZero = 0x81;
constexpr uint8_t ScanAltMinus = 0x82;
constexpr uint8_t ScanAltEquals = 0x83;

constexpr uint8_t CharBackspace = 0x08;
constexpr uint8_t CharTab = 0x09;
constexpr uint8_t CharLineFeed = 0x0A;
constexpr uint8_t CharEnter = 0x0D;
constexpr uint8_t CharEscape = 0x1B;
constexpr uint8_t CharDelete = 0x7F;  // what most terminals send for Backspace
constexpr uint8_t CharNull = 0x00;
constexpr uint8_t CharFileSeparator = 0x1C;
constexpr uint8_t CharGroupSeparator = 0x1D;
constexpr uint8_t CharRecordSeparator = 0x1E;
constexpr uint8_t CharUnitSeparator = 0x1F;
constexpr uint8_t CharSpace = 0x20;
constexpr uint8_t CharLastAscii = 0x7E;
constexpr uint8_t ControlLetterBase = 0x40;  // Ctrl-A is 01h: 'A' - 40h
constexpr uint8_t CharLastControlLetter = 0x1A;
constexpr uint32_t FirstNonAscii = 0x80;
constexpr int FunctionKeys = 10;
constexpr int ShiftFunctionBase = 12;  // curses F13-F22: Shift-F1 to Shift-F10
constexpr int CtrlFunctionBase = 24;   // F25-F34: Ctrl-F1 to Ctrl-F10
constexpr int AltFunctionBase = 48;    // F49-F58: Alt-F1 to Alt-F10

// The scan code of each printable ASCII character's key, 20h to 7Eh; shifted
// characters share their key's code.
constexpr uint8_t AsciiScanCodes[CharLastAscii - CharSpace + 1] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  // space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

struct KeyCode {
    int code;
    uint16_t keystroke;
};

// curses key codes of the editing and cursor keys, keypad included; the grey
// keys report character 00h, as INT 16h function 00h gives them.
constexpr KeyCode KeyCodeTable[] = {
    {KEY_UP, Keystroke(ScanUp, 0)},
    {KEY_DOWN, Keystroke(ScanDown, 0)},
    {KEY_LEFT, Keystroke(ScanLeft, 0)},
    {KEY_RIGHT, Keystroke(ScanRight, 0)},
    {KEY_SR, Keystroke(ScanUp, 0)},
    {KEY_SF, Keystroke(ScanDown, 0)},
    {KEY_SLEFT, Keystroke(ScanLeft, 0)},
    {KEY_SRIGHT, Keystroke(ScanRight, 0)},
    {KEY_HOME, Keystroke(ScanHome, 0)},
    {KEY_SHOME, Keystroke(ScanHome, 0)},
    {KEY_FIND, Keystroke(ScanHome, 0)},
    {KEY_A1, Keystroke(ScanHome, 0)},
    {KEY_END, Keystroke(ScanEnd, 0)},
    {KEY_SEND, Keystroke(ScanEnd, 0)},
    {KEY_SELECT, Keystroke(ScanEnd, 0)},
    {KEY_C1, Keystroke(ScanEnd, 0)},
    {KEY_PPAGE, Keystroke(ScanPageUp, 0)},
    {KEY_SPREVIOUS, Keystroke(ScanPageUp, 0)},
    {KEY_A3, Keystroke(ScanPageUp, 0)},
    {KEY_NPAGE, Keystroke(ScanPageDown, 0)},
    {KEY_SNEXT, Keystroke(ScanPageDown, 0)},
    {KEY_C3, Keystroke(ScanPageDown, 0)},
    {KEY_B2, Keystroke(ScanCentre, 0)},
    {KEY_IC, Keystroke(ScanInsert, 0)},
    {KEY_SIC, Keystroke(ScanInsert, 0)},
    {KEY_DC, Keystroke(ScanDelete, 0)},
    {KEY_SDC, Keystroke(ScanDelete, 0)},
    {KEY_ENTER, Keystroke(ScanEnter, CharEnter)},
    {KEY_BACKSPACE, Keystroke(ScanBackspace, CharBackspace)},
    {KEY_BTAB, Keystroke(ScanTab, 0)},
    {KEY_F(11), Keystroke(ScanF11, 0)},
    {KEY_F(12), Keystroke(ScanF12, 0)},
};

struct ControlCharacter {
    uint8_t character;
    uint16_t keystroke;
};

// Control characters whose key is not Ctrl and a letter.
constexpr ControlCharacter ControlTable[] = {
    {CharNull, Keystroke(ScanTwo, 0)},
    {CharBackspace, Keystroke(ScanBackspace, CharBackspace)},
    {CharTab, Keystroke(ScanTab, CharTab)},
    {CharLineFeed, Keystroke(ScanEnter, CharLineFeed)},
    {CharEnter, Keystroke(ScanEnter, CharEnter)},
    {CharEscape, Keystroke(ScanEscape, CharEscape)},
    {CharFileSeparator, Keystroke(ScanBackslash, CharFileSeparator)},
    {CharGroupSeparator, Keystroke(ScanRightBracket, CharGroupSeparator)},
    {CharRecordSeparator, Keystroke(ScanSix, CharRecordSeparator)},
    {CharUnitSeparator, Keystroke(ScanMinus, CharUnitSeparator)},
    {CharDelete, Keystroke(ScanBackspace, CharBackspace)},
};

uint16_t TranslateKeyCode(int code) {
    for (int n = 1; n <= FunctionKeys; ++n) {
        const auto offset = static_cast<uint8_t>(n - 1);
        if (code == KEY_F(n)) {
            return Keystroke(static_cast<uint8_t>(ScanF1 + offset), 0);
        }
        if (code == KEY_F(ShiftFunctionBase + n)) {
            return Keystroke(static_cast<uint8_t>(ScanShiftF1 + offset), 0);
        }
        if (code == KEY_F(CtrlFunctionBase + n)) {
            return Keystroke(static_cast<uint8_t>(ScanCtrlF1 + offset), 0);
        }
        if (code == KEY_F(AltFunctionBase + n)) {
            return Keystroke(static_cast<uint8_t>(ScanAltF1 + offset), 0);
        }
    }
    for (const KeyCode& entry : KeyCodeTable) {
        if (entry.code == code) {
            return entry.keystroke;
        }
    }
    return KeystrokeNone;
}

uint16_t TranslateCharacter(uint32_t character) {
    if (character >= FirstNonAscii) {
        // A character the keyboard cannot type: it arrives as with Alt and the
        // keypad, code page 437 character and scan code 0.
        const int byte = UnicodeToCp437(static_cast<char32_t>(character));
        return byte < 0 ? KeystrokeNone : Keystroke(0, static_cast<uint8_t>(byte));
    }
    const auto c = static_cast<uint8_t>(character);
    for (const ControlCharacter& entry : ControlTable) {
        if (entry.character == c) {
            return entry.keystroke;
        }
    }
    if (c >= 1 && c <= CharLastControlLetter) {
        const auto letter = static_cast<uint8_t>(c + ControlLetterBase);
        return Keystroke(AsciiScanCodes[letter - CharSpace], c);
    }
    if (c >= CharSpace && c <= CharLastAscii) {
        return Keystroke(AsciiScanCodes[c - CharSpace], c);
    }
    return KeystrokeNone;
}

}  // namespace

bool TranslateAltKey(bool isKeyCode, uint32_t value, uint16_t& keystroke) {
    if (isKeyCode || value == CharEscape) {
        return false;
    }
    keystroke = KeystrokeNone;
    const bool letter = (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z');
    if (letter) {
        keystroke = Keystroke(AsciiScanCodes[value - CharSpace], 0);
    } else if (value >= '1' && value <= '9') {
        keystroke = Keystroke(static_cast<uint8_t>(ScanAltOne + (value - '1')), 0);
    } else if (value == '0') {
        keystroke = Keystroke(ScanAltZero, 0);
    } else if (value == '-') {
        keystroke = Keystroke(ScanAltMinus, 0);
    } else if (value == '=') {
        keystroke = Keystroke(ScanAltEquals, 0);
    }
    return true;
}

uint16_t TranslateTerminalKey(bool isKeyCode, uint32_t value) {
    if (isKeyCode) {
        return TranslateKeyCode(static_cast<int>(value));
    }
    return TranslateCharacter(value);
}
