#include "host/host_text.h"

#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "host/ascii.h"
#include "host/cp437.h"
#include "host/utf8.h"

namespace {

// One byte and its key. Several bytes may share a key: C4h and CDh, the single and double
// horizontal lines, both give q.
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
constexpr uint8_t LastPrintableAscii = 0x7E;
constexpr int ByteValues = 256;
constexpr char UnknownStandIn = '?';
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr uint8_t FirstUpperByte = 0x80;

}  // namespace

char Cp437LineDrawingKey(uint8_t byte) {
    for (const LineDrawing& entry : LineDrawingTable) {
        if (entry.byte == byte) {
            return entry.key;
        }
    }
    // No table entry has key 0, so it can mark a byte without one.
    return 0;
}

// C9h, for example, has key l, which StandInTable turns into +. 80h has no key and ends as the
// question mark.
char Cp437AsciiStandIn(uint8_t byte) {
    if (byte >= FirstPrintableAscii && byte <= LastPrintableAscii) {
        return static_cast<char>(byte);
    }
    // Byte 00h ends here, since its glyph is U+0020.
    if (Cp437ToUnicode[byte] == U' ') {
        return ' ';
    }
    const char key = Cp437LineDrawingKey(byte);
    for (const StandIn& entry : StandInTable) {
        if (key != 0 && entry.key == key) {
            return entry.ascii;
        }
    }
    return UnknownStandIn;
}

// ---- Text for a person ---------------------------------------------------

namespace {

// text has no terminator; length says how many of its bytes count.
struct ShownByte {
    char text[MB_LEN_MAX];  // the byte as the locale's text
    uint8_t length;
    wchar_t shown;  // the glyph, or the ASCII stand-in
    bool glyph;     // shown is the glyph itself
};

struct HostLocale {
    bool read;
    bool utf8;
    ShownByte bytes[ByteValues];         // code page 437: screen rows and the lower half
    CodePage boardPage;                  // the board's text in line-mode output
    ShownByte board[CodePageUpperHalf];  // its upper half as the locale shows it
};

// Zeroed at program start as a static object, so read is false until ReadHostLocale has run.
HostLocale hostLocale;

// Empty text passes, so callers test for length 0 themselves.
bool NoControlByte(const char* text, size_t length) {
    return std::none_of(text, text + length, [](char c) { return IsControlByte(c); });
}

// A character's text in the locale, when the locale has it as one printable
// cell: in a UTF-8 locale its UTF-8 form.
bool EncodeCharacter(char32_t character, ShownByte& out) {
    const auto glyph = static_cast<wchar_t>(character);
    if (character == 0 || wcwidth(glyph) != 1) {
        return false;
    }
    size_t length = 0;
    if (hostLocale.utf8) {
        length = Utf8Encode(character, out.text);
    } else {
        std::mbstate_t state{};
        length = std::wcrtomb(out.text, glyph, &state);
        // A stateful encoding shifts with escape sequences: such a glyph is
        // not shown.
        if (length == static_cast<size_t>(-1) || length == 0 || !NoControlByte(out.text, length)) {
            return false;
        }
    }
    out.length = static_cast<uint8_t>(length);
    out.shown = glyph;
    out.glyph = true;
    return true;
}

void ShowAsStandIn(char standIn, ShownByte& out) {
    out.text[0] = standIn;
    out.length = 1;
    out.shown = static_cast<wchar_t>(standIn);
    out.glyph = false;
}

// How the board's code page shows the upper half, 80h-FFh, in line-mode
// text: each byte's character; a glyph code page 437 also has as its byte
// shows (its stand-in too: 866's box glyphs are the PC's); '?' for another
// that the locale cannot show or the code page leaves unassigned.
void ChooseBoardCharacters() {
    for (size_t i = 0; i < CodePageUpperHalf; ++i) {
        const auto byte = static_cast<uint8_t>(FirstUpperByte + i);
        const char32_t character = CodePageCharacter(hostLocale.boardPage, byte);
        const int pcByte = character != 0 ? UnicodeToCp437(character) : -1;
        ShownByte& entry = hostLocale.board[i];
        if (pcByte >= 0) {
            entry = hostLocale.bytes[pcByte];
        } else if (!EncodeCharacter(character, entry)) {
            ShowAsStandIn(UnknownStandIn, entry);
        }
    }
}

const HostLocale& Locale() {
    if (!hostLocale.read) {
        ReadHostLocale();
    }
    return hostLocale;
}

}  // namespace

void ReadHostLocale() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        std::setlocale(LC_CTYPE, "C");
    }
    const char* codeset = nl_langinfo(CODESET);
    hostLocale.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    for (int value = 0; value < ByteValues; ++value) {
        const auto byte = static_cast<uint8_t>(value);
        ShownByte& entry = hostLocale.bytes[byte];
        if (byte >= FirstPrintableAscii && byte <= LastPrintableAscii) {
            entry.text[0] = static_cast<char>(byte);
            entry.length = 1;
            entry.shown = static_cast<wchar_t>(byte);
            entry.glyph = true;
        } else if (!EncodeCharacter(Cp437ToUnicode[byte], entry)) {
            ShowAsStandIn(Cp437AsciiStandIn(byte), entry);
        }
    }
    ChooseBoardCharacters();
    hostLocale.read = true;
}

void SetHostBoardCodePage(const CodePage& page) {
    Locale();
    hostLocale.boardPage = page;
    ChooseBoardCharacters();
}

bool HostLocaleIsUtf8() {
    return Locale().utf8;
}

wchar_t HostShownGlyph(uint8_t byte) {
    return Locale().bytes[byte].shown;
}

bool HostShowsGlyph(uint8_t byte) {
    return Locale().bytes[byte].glyph;
}

namespace {

// bytes as shown: the lower half always by code page 437, the upper half by
// the board's code page in board text, else by 437.
void AppendShown(std::string& out, const char* bytes, size_t length, TextLayout layout,
                 bool boardText) {
    const HostLocale& locale = Locale();
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (layout == TextLayout::Lines) {
            if (c == LineFeed) {
                out.push_back(c);
                continue;
            }
            if (c == CarriageReturn && i + 1 < length && bytes[i + 1] == LineFeed) {
                continue;
            }
        }
        const auto byte = static_cast<uint8_t>(c);
        const ShownByte& shown = boardText && byte >= FirstUpperByte
                                     ? locale.board[byte - FirstUpperByte]
                                     : locale.bytes[byte];
        out.append(shown.text, shown.length);
    }
}

}  // namespace

void AppendHostText(std::string& out, const char* bytes, size_t length, TextLayout layout) {
    AppendShown(out, bytes, length, layout, layout == TextLayout::Lines);
}

void AppendHostCharacter(std::string& out, char32_t codePoint, char standIn) {
    // Called for its effect: wcwidth and wcrtomb below need LC_CTYPE set.
    Locale();
    const auto character = static_cast<wchar_t>(codePoint);
    char text[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t length =
        wcwidth(character) == 1 ? std::wcrtomb(text, character, &state) : static_cast<size_t>(-1);
    // The error value also stands for a wrong width here. The length tests come first, since
    // NoControlByte would otherwise scan far past text.
    if (length == static_cast<size_t>(-1) || length == 0 || !NoControlByte(text, length)) {
        out.push_back(standIn);
        return;
    }
    out.append(text, length);
}

void AppendHostOwnText(std::string& out, const char* bytes, size_t length) {
    const HostLocale& locale = Locale();
    std::mbstate_t state{};
    size_t at = 0;
    while (at < length) {
        const auto byte = static_cast<uint8_t>(bytes[at]);
        if (IsControlByte(byte)) {
            const ShownByte& shown = locale.bytes[byte];
            out.append(shown.text, shown.length);
            // Dropping any half-read sequence lets the next byte start a new character.
            state = std::mbstate_t{};
            ++at;
            continue;
        }
        wchar_t character = 0;
        const size_t taken = std::mbrtowc(&character, bytes + at, length - at, &state);
        // mbrtowc gives -1 for an invalid sequence and -2 for one cut off by the end of the
        // buffer. Only one byte is skipped, so a stray FFh in UTF-8 costs one question mark and
        // the character after it is still read.
        if (taken == static_cast<size_t>(-1) || taken == static_cast<size_t>(-2) || taken == 0 ||
            wcwidth(character) < 0) {
            out.push_back(UnknownStandIn);
            state = std::mbstate_t{};
            ++at;
            continue;
        }
        // The source bytes are copied as they are, not encoded again from character.
        out.append(bytes + at, taken);
        at += taken;
    }
}

std::string HostTextOfBoard(const std::string& bytes) {
    std::string out;
    AppendShown(out, bytes.data(), bytes.size(), TextLayout::Cells, true);
    return out;
}

std::string HostTextOfHost(const std::string& bytes) {
    std::string out;
    AppendHostOwnText(out, bytes.data(), bytes.size());
    return out;
}
