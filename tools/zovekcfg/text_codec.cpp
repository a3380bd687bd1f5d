#include "tools/zovekcfg/text_codec.h"

#include <cstdint>
#include <cstdio>

#include "host/ascii.h"
#include "host/code_page.h"
#include "host/utf8.h"

namespace {

constexpr unsigned char FirstHighByte = 0x80;
constexpr unsigned TwoByteLead = 0xC0;       // 110xxxxx
constexpr unsigned ContinuationMark = 0x80;  // 10xxxxxx
constexpr unsigned ContinuationBits = 0x3F;
constexpr unsigned ContinuationShift = 6;

void AppendGlyph(std::string* out, unsigned char byte, const CodePage& page) {
    char glyph[4];
    size_t length = CodePageToUtf8(page, byte, glyph);
    out->append(glyph, length);
}

// The two-byte UTF-8 form of a Latin-1 byte of 80h or more (a byte below is
// ASCII, itself).
void AppendLatin1(std::string* out, unsigned char byte) {
    if (byte < FirstHighByte) {
        *out += static_cast<char>(byte);
        return;
    }
    *out += static_cast<char>(TwoByteLead | (byte >> ContinuationShift));
    *out += static_cast<char>(ContinuationMark | (byte & ContinuationBits));
}

// \xNN or 0xNN.
enum HexForm { HexEscape, HexPlain };

std::string Hex(HexForm form, unsigned char byte) {
    char text[8];
    unsigned value = byte;
    if (form == HexEscape) {
        std::snprintf(text, sizeof text, "\\x%02X", value);
    } else {
        std::snprintf(text, sizeof text, "0x%02X", value);
    }
    return text;
}

// Printable ASCII only: the same text in code page 437, UTF-8 and on a
// terminal (most tags, names and paths are, and a table shows many).
bool PrintableAscii(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= FirstHighByte || IsControlByte(byte)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string Cp437ForTerminal(const std::string& bytes) {
    return BoardTextForTerminal(bytes, CodePage{});
}

std::string BoardTextForTerminal(const std::string& bytes, const CodePage& page) {
    if (PrintableAscii(bytes)) {
        return bytes;
    }
    std::string out;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (IsControlByte(byte)) {
            out += Hex(HexEscape, byte);
        } else {
            AppendGlyph(&out, byte, page);
        }
    }
    return out;
}

std::string Utf8ForTerminal(const std::string& text) {
    if (PrintableAscii(text)) {
        return text;
    }
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = at;
        char32_t codePoint = 0;
        if (!Utf8DecodeAt(text, &at, &codePoint)) {
            out += Hex(HexEscape, static_cast<unsigned char>(text[start]));
            at = start + 1;
        } else if (codePoint < FirstHighByte &&
                   IsControlByte(static_cast<unsigned char>(codePoint))) {
            out += Hex(HexEscape, static_cast<unsigned char>(codePoint));
        } else {
            out.append(text, start, at - start);
        }
    }
    return out;
}

std::string HostTextToUtf8(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = at;
        char32_t codePoint = 0;
        if (Utf8DecodeAt(text, &at, &codePoint)) {
            out.append(text, start, at - start);
        } else {
            AppendLatin1(&out, static_cast<unsigned char>(text[start]));
            at = start + 1;
        }
    }
    return out;
}

std::string TextForTerminal(const std::string& text, bool utf8, const CodePage& page) {
    return utf8 ? Utf8ForTerminal(text) : BoardTextForTerminal(text, page);
}

std::string Cp437ToUtf8Text(const std::string& bytes) {
    return BoardTextToUtf8(bytes, CodePage{});
}

std::string BoardTextToUtf8(const std::string& bytes, const CodePage& page) {
    std::string out;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (IsControlByte(byte)) {
            out += c;
        } else {
            AppendGlyph(&out, byte, page);
        }
    }
    return out;
}

bool Utf8ToCp437(const std::string& text, std::string* bytes, std::string* error) {
    return Utf8ToBoardText(text, CodePage{}, bytes, error);
}

bool Utf8ToBoardText(const std::string& text, const CodePage& page, std::string* bytes,
                     std::string* error) {
    bytes->clear();
    size_t at = 0;
    while (at < text.size()) {
        char32_t codePoint = 0;
        if (!Utf8DecodeAt(text, &at, &codePoint)) {
            *error = "is not valid UTF-8";
            return false;
        }
        if (codePoint < FirstHighByte) {
            if (IsControlByte(static_cast<unsigned char>(codePoint))) {
                *error = "holds a control character (" +
                         Hex(HexPlain, static_cast<unsigned char>(codePoint)) + ")";
                return false;
            }
            *bytes += static_cast<char>(codePoint);
            continue;
        }
        // A glyph of the control bytes 01h-1Fh and 7Fh is no text of its own.
        const int byte = CodePageByte(page, codePoint);
        if (byte >= FirstHighByte) {
            *bytes += static_cast<char>(static_cast<unsigned char>(byte));
        } else {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
            *error = std::string("holds the character ") + name + ", which code page " +
                     std::to_string(CodePageNumber(page)) + " lacks";
            return false;
        }
    }
    return true;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    return quoted;
}
