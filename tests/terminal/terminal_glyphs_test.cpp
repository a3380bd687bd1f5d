#include "platform/terminal_glyphs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/cp437.h"

namespace {

TEST(TerminalGlyphs, EveryByteShowsAsOnePrintableCell) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int byte = 0; byte < 256; ++byte) {
        const auto glyph = static_cast<wchar_t>(Cp437ToUnicode[byte]);
        EXPECT_TRUE(std::iswprint(static_cast<wint_t>(glyph))) << "byte " << byte;
        EXPECT_EQ(wcwidth(glyph), 1) << "byte " << byte;
        EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << byte;
    }
    std::setlocale(LC_CTYPE, "C");
}

TEST(TerminalGlyphs, TerminalTextNeverCarriesAControlByte) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    for (bool utf8 : {true, false}) {
        std::string out;
        AppendTerminalText(out, all.data(), all.size(), utf8, false);
        for (char c : out) {
            const auto b = static_cast<unsigned char>(c);
            EXPECT_FALSE(b < 0x20 || b == 0x7F) << "utf8 " << utf8 << ", byte " << int{b};
        }
    }
}

TEST(TerminalGlyphs, TerminalTextKeepsLineEndsWhenAskedAndEncodesUtf8) {
    const char text[] = "A\x1B[2J\r\n\xC4";
    std::string kept;
    AppendTerminalText(kept, text, sizeof text - 1, true, true);
    EXPECT_EQ(kept, "A\u2190[2J\r\n\u2500");
    std::string flat;
    AppendTerminalText(flat, text, sizeof text - 1, true, false);
    EXPECT_EQ(flat, "A\u2190[2J\u266A\u25D9\u2500");
}

TEST(TerminalGlyphs, BoxGlyphsHaveLineDrawingAndAsciiStandIns) {
    struct Case {
        uint8_t byte;
        char lineDrawing;
        char ascii;
    };
    const Case cases[] = {
        {0xDA, 'l', '+'}, {0xBF, 'k', '+'}, {0xC0, 'm', '+'}, {0xD9, 'j', '+'}, {0xC4, 'q', '-'},
        {0xB3, 'x', '|'}, {0xC9, 'l', '+'}, {0xCD, 'q', '-'}, {0xBA, 'x', '|'}, {0xC5, 'n', '+'},
        {0xDB, '0', '#'}, {0xB1, 'a', '#'}, {'A', 0, 'A'},    {0x00, 0, ' '},   {0x82, 0, '?'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp437LineDrawingKey(c.byte), c.lineDrawing) << "byte " << int{c.byte};
        EXPECT_EQ(Cp437AsciiStandIn(c.byte), c.ascii) << "byte " << int{c.byte};
    }
    for (int byte = 0; byte < 256; ++byte) {
        const char ascii = Cp437AsciiStandIn(static_cast<uint8_t>(byte));
        EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E) << "byte " << byte;
    }
}

TEST(TerminalGlyphs, UnicodeToCp437FindsTheByteOfAGlyph) {
    EXPECT_EQ(UnicodeToCp437(U'A'), 'A');
    EXPECT_EQ(UnicodeToCp437(U'\u2190'), 0x1B);
    EXPECT_EQ(UnicodeToCp437(U'\u00A0'), 0xFF);
    EXPECT_EQ(UnicodeToCp437(U'\u4E2D'), -1);
}

}  // namespace
