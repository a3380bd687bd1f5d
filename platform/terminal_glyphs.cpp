/*
 * Turns code page 437 bytes into something a terminal can show, and Unicode characters back into
 * bytes. Two constant tables are chained: a byte gives a line-drawing key, and that key gives an
 * ASCII character. AppendTerminalText converts whole runs of text and falls back to that chain
 * when the locale cannot encode a glyph. No state is kept between calls.
 */
#include "platform/terminal_glyphs.h"

#include <climits>
#include <cwchar>

#include "platform/cp437.h"

namespace {

struct LineDrawing {
    uint8_t byte;
    char key;
};

// Code page 437 box and block glyphs and their nearest line-drawing character
// (terminfo acsc keys: l k m j corners, t u v w tees, n cross, q x lines,
// a checker board, 0 solid block, and a few symbols the set also has).
constexpr LineDrawing LineDrawingTable[] = {
    {0x04, '`'}, {0x07, '~'}, {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','}, {0x9C, '}'},
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'}, {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'}, {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'},
    {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'},
    {0xC5, 'n'}, {0xC6, 't'}, {0xC7, 't'}, {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'},
    {0xCC, 't'}, {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'},
    {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'},
    {0xDA, 'l'}, {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'}, {0xE3, '{'},
    {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'}, {0xFE, '0'},
};

// Has a row for each key used in LineDrawingTable. A key added there needs one here too, or its
// bytes come out as '?'.
struct StandIn {
    char key;
    char ascii;
};

// ASCII for each line-drawing key, as terminals without the set draw them.
constexpr StandIn StandInTable[] = {
    {'l', '+'}, {'k', '+'}, {'m', '+'}, {'j', '+'},  {'t', '+'}, {'u', '+'}, {'v', '+'},
    {'w', '+'}, {'n', '+'}, {'q', '-'}, {'x', '|'},  {'a', '#'}, {'0', '#'}, {'`', '+'},
    {'~', 'o'}, {'-', '^'}, {'.', 'v'}, {'+', '>'},  {',', '<'}, {'}', 'f'}, {'{', '*'},
    {'g', '#'}, {'z', '>'}, {'y', '<'}, {'f', '\''},
};

constexpr uint8_t FirstPrintableAscii = 0x20;
// 7Fh is left out because terminals take it as the DEL control; it goes through the glyph table
// instead.
constexpr uint8_t LastPrintableAscii = 0x7E;
constexpr char UnknownStandIn = '?';
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';

}  // namespace

char Cp437LineDrawingKey(uint8_t byte) {
    for (const LineDrawing& entry : LineDrawingTable) {
        if (entry.byte == byte) {
            return entry.key;
        }
    }
    return 0;
}

char Cp437AsciiStandIn(uint8_t byte) {
    if (byte >= FirstPrintableAscii && byte <= LastPrintableAscii) {
        return static_cast<char>(byte);
    }
    if (Cp437ToUnicode[byte] == U' ') {
        return ' ';
    }
    // Box bytes take two steps: C9h gives 'l', which gives '+'. A byte without a key, such as 80h,
    // gives 0, matches no row and ends as '?'.
    const char key = Cp437LineDrawingKey(byte);
    for (const StandIn& entry : StandInTable) {
        if (key != 0 && entry.key == key) {
            return entry.ascii;
        }
    }
    return UnknownStandIn;
}

int UnicodeToCp437(char32_t codePoint) {
    // An int counter can pass 255 and end the loop. When several bytes share a glyph, the lowest
    // one is returned.
    for (int byte = 1; byte < static_cast<int>(sizeof Cp437ToUnicode / sizeof Cp437ToUnicode[0]);
         ++byte) {
        if (Cp437ToUnicode[byte] == codePoint) {
            return byte;
        }
    }
    return -1;
}

void AppendTerminalText(std::string& out, const char* bytes, size_t length, bool utf8Locale,
                        bool keepLineControl) {
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        // Plain char may be signed, so C4h could be negative and index before the table.
        const auto byte = static_cast<uint8_t>(c);
        if (keepLineControl && (c == CarriageReturn || c == LineFeed)) {
            out.push_back(c);
            continue;
        }
        if (utf8Locale) {
            char glyph[4];
            out.append(glyph, Cp437ToUtf8(byte, glyph));
            continue;
        }
        if (byte >= FirstPrintableAscii && byte <= LastPrintableAscii) {
            out.push_back(c);
            continue;
        }
        char encoded[MB_LEN_MAX];
        // A fresh state for each byte, since a failed conversion leaves the state unspecified.
        std::mbstate_t state{};
        const size_t size =
            std::wcrtomb(encoded, static_cast<wchar_t>(Cp437ToUnicode[byte]), &state);
        // wcrtomb gives (size_t)-1 when the current C locale lacks the character; C4h then becomes
        // '-'.
        if (size != static_cast<size_t>(-1) && size > 0) {
            out.append(encoded, size);
        } else {
            out.push_back(Cp437AsciiStandIn(byte));
        }
    }
}
