#include "host/code_page.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "host/ascii.h"
#include "host/cp437.h"
#include "host/utf8.h"

namespace {

constexpr uint8_t FirstUpperByte = 0x80;
constexpr char32_t AsciiLimit = 0x80;
constexpr int CodePageNumberMost = 65535;
constexpr size_t CodePageDigitsMost = 5;
constexpr int DecimalBase = 10;
constexpr char CodePagePrefix[] = "cp";
constexpr char UnassignedStandIn = '?';
constexpr char IconvUnicode[] = "UTF-32LE";
constexpr size_t Utf32Bytes = 4;
constexpr unsigned ByteBits = 8;

// The one character iconv gives for byte under conversion, 0 when none.
char32_t CharacterOfByte(iconv_t conversion, uint8_t byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[Utf32Bytes * 2] = {};
    char* inAt = in;
    char* outAt = reinterpret_cast<char*>(out);
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);  // a fresh state
    const size_t done = iconv(conversion, &inAt, &inLeft, &outAt, &outLeft);
    if (done == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != Utf32Bytes) {
        return 0;
    }
    char32_t character = 0;
    for (size_t i = Utf32Bytes; i-- > 0;) {
        character = (character << ByteBits) | out[i];
    }
    return character;
}

}  // namespace

int CodePageNumberOf(const std::string& text) {
    size_t at = 0;
    constexpr size_t PrefixLength = sizeof CodePagePrefix - 1;
    if (text.size() > PrefixLength &&
        SameIgnoringCase(text.substr(0, PrefixLength), CodePagePrefix)) {
        at = PrefixLength;
    }
    if (at == text.size() || text.size() - at > CodePageDigitsMost) {
        return 0;
    }
    int number = 0;
    for (; at < text.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
            return 0;
        }
        number = number * DecimalBase + (text[at] - '0');
    }
    return number > 0 && number <= CodePageNumberMost ? number : 0;
}

bool OpenCodePage(int number, CodePage* page, std::string* problem) {
    if (number == CodePagePc || number == 0) {
        *page = CodePage{CodePagePc, {}};
        return true;
    }
    const std::string name = "CP" + std::to_string(number);
    iconv_t conversion = iconv_open(IconvUnicode, name.c_str());
    if (conversion == reinterpret_cast<iconv_t>(-1)) {
        *problem = "code page " + std::to_string(number) + " is not one the C library knows";
        return false;
    }
    CodePage opened{number, {}};
    bool keepsAscii = true;
    for (unsigned byte = 1; byte < FirstUpperByte; ++byte) {
        keepsAscii = keepsAscii && CharacterOfByte(conversion, static_cast<uint8_t>(byte)) == byte;
    }
    for (size_t i = 0; i < CodePageUpperHalf; ++i) {
        opened.upper[i] = CharacterOfByte(conversion, static_cast<uint8_t>(FirstUpperByte + i));
    }
    iconv_close(conversion);
    if (!keepsAscii) {
        *problem = "code page " + std::to_string(number) +
                   " is not a DOS code page (one byte a character, ASCII as it is)";
        return false;
    }
    *page = opened;
    return true;
}

int CodePageNumber(const CodePage& page) {
    return page.number == 0 ? CodePagePc : page.number;
}

bool IsCodePage437(const CodePage& page) {
    return CodePageNumber(page) == CodePagePc;
}

char32_t CodePageCharacter(const CodePage& page, uint8_t byte) {
    if (byte < FirstUpperByte || IsCodePage437(page)) {
        return Cp437ToUnicode[byte];
    }
    return page.upper[byte - FirstUpperByte];
}

size_t CodePageToUtf8(const CodePage& page, uint8_t byte, char out[4]) {
    if (IsCodePage437(page)) {
        return Cp437ToUtf8(byte, out);
    }
    const char32_t character = CodePageCharacter(page, byte);
    if (character == 0) {
        out[0] = UnassignedStandIn;
        return 1;
    }
    return Utf8Encode(character, out);
}

int CodePageByte(const CodePage& page, char32_t character) {
    if (character < AsciiLimit || IsCodePage437(page)) {
        return character < AsciiLimit ? static_cast<int>(character) : UnicodeToCp437(character);
    }
    for (size_t i = 0; i < CodePageUpperHalf; ++i) {
        if (page.upper[i] == character) {
            return static_cast<int>(FirstUpperByte + i);
        }
    }
    // The PC's glyphs of the control bytes stand in every code page.
    const int low = UnicodeToCp437(character);
    return low >= 0 && low < static_cast<int>(FirstUpperByte) ? low : -1;
}
