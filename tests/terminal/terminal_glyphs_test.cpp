#include "host/host_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <string>

#include "host/cp437.h"
#include "tests/platform/host_locale.h"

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

TEST(TerminalGlyphs, HostTextNeverCarriesAControlByte) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    for (const char* name : {"C.UTF-8", "C"}) {
        const ScopedHostLocale locale(name);
        for (const TextLayout layout : {TextLayout::Lines, TextLayout::Cells}) {
            std::string out;
            AppendHostText(out, all.data(), all.size(), layout);
            for (char c : out) {
                const auto b = static_cast<unsigned char>(c);
                const bool lineEnd = layout == TextLayout::Lines && c == '\n';
                EXPECT_FALSE((b < 0x20 && !lineEnd) || b == 0x7F) << name << ", byte " << int{b};
                if (!HostLocaleIsUtf8()) {
                    EXPECT_LT(b, 0x80) << name;
                }
            }
        }
    }
}

TEST(TerminalGlyphs, LinesEndInLfAndCellsShowEveryByte) {
    const char text[] = "A\x1B[2J\r\n\xC4\r";
    struct Case {
        const char* locale;
        const char* lines;
        const char* cells;
    };
    const Case cases[] = {
        {"C.UTF-8", "A\u2190[2J\n\u2500\u266A", "A\u2190[2J\u266A\u25D9\u2500\u266A"},
        {"C", "A<[2J\n-?",
         "A<[2J?"
         "?-?"},
    };
    for (const Case& c : cases) {
        const ScopedHostLocale locale(c.locale);
        std::string lines;
        AppendHostText(lines, text, sizeof text - 1, TextLayout::Lines);
        EXPECT_EQ(lines, c.lines) << c.locale;
        std::string cells;
        AppendHostText(cells, text, sizeof text - 1, TextLayout::Cells);
        EXPECT_EQ(cells, c.cells) << c.locale;
    }
}

// Line-mode text and a failure's DOS path show the upper half in the board's
// code page, a box glyph the two share with the PC's stand-in; a screen row
// keeps the PC's font.
TEST(TerminalGlyphs, LinesShowTheBoardsCodePageCellsThePcs) {
    CodePage page{};
    std::string problem;
    ASSERT_TRUE(OpenCodePage(866, &page, &problem)) << problem;
    const std::string text = "\x8E\xF0\xC4\x01";
    struct Case {
        const char* locale;
        const char* lines;
        const char* board;
    };
    const Case cases[] = {
        {"C.UTF-8", "\u041E\u0401\u2500\u263A", "\u041E\u0401\u2500\u263A"},
        {"C", "?\?-?", "?\?-?"},
    };
    for (const Case& c : cases) {
        const ScopedHostLocale locale(c.locale);
        SetHostBoardCodePage(page);
        std::string lines;
        AppendHostText(lines, text.data(), text.size(), TextLayout::Lines);
        EXPECT_EQ(lines, c.lines) << c.locale;
        EXPECT_EQ(HostTextOfBoard(text), c.board) << c.locale;
        std::string cells;
        AppendHostText(cells, text.data(), text.size(), TextLayout::Cells);
        std::string pc;
        SetHostBoardCodePage(CodePage{});
        AppendHostText(pc, text.data(), text.size(), TextLayout::Lines);
        EXPECT_EQ(cells, pc) << c.locale;
    }
}

// The display draws what the text encoder writes: the glyph, or the stand-in
// (the display puts line drawing in place of a box glyph's stand-in).
TEST(TerminalGlyphs, TheDisplayAndTheTextShowTheSameCharacter) {
    {
        const ScopedHostLocale locale("C.UTF-8");
        EXPECT_TRUE(HostLocaleIsUtf8());
        EXPECT_TRUE(HostShowsGlyph(0xC0));
        EXPECT_EQ(HostShownGlyph(0xC0), L'\u2514');
        EXPECT_EQ(HostShownGlyph(0x00), L' ');
    }
    const ScopedHostLocale locale("C");
    EXPECT_FALSE(HostLocaleIsUtf8());
    EXPECT_FALSE(HostShowsGlyph(0xC0));
    EXPECT_EQ(HostShownGlyph(0xC0), L'+');
    EXPECT_TRUE(HostShowsGlyph('A'));
    EXPECT_EQ(HostShownGlyph('A'), L'A');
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
