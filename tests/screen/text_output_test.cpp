#include "screen/text_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "screen/cells.h"
#include "tests/screen/screen_fixture.h"

namespace {

using TextOutputTest = ScreenTest;

inline constexpr uint8_t FunctionSetCursorPosition = 0x02;

void SetExpectedCell(std::vector<uint8_t>& screen, int x, int y, int character, int attr) {
    size_t offset = TestCellOffset(x, y);
    if (character >= 0) {
        screen[offset] = static_cast<uint8_t>(character);
    }
    if (attr >= 0) {
        screen[offset + 1] = static_cast<uint8_t>(attr);
    }
}

// The first column of row y holding a character other than a blank, or 0.
int FirstWrittenColumn(int y) {
    for (int x = 1; x <= TestColumns; ++x) {
        if (VideoChar(x, y) != BlankCharacter) {
            return x;
        }
    }
    return 0;
}

TEST_F(TextOutputTest, PrintAtWritesTheFormattedText) {
    FillPattern();
    std::vector<uint8_t> expected = SnapshotScreen();
    PrintAtAttr(2, 2, 0x1E, "%s-%05ld!", "Zovek", 42L);  // 12 characters
    const std::string text = "Zovek-00042!";
    for (size_t i = 0; i < text.size(); ++i) {
        SetExpectedCell(expected, 2 + static_cast<int>(i), 2, text[i], 0x1E);
    }
    EXPECT_EQ(SnapshotScreen(), expected);

    FillPattern();
    expected = SnapshotScreen();
    PrintAt(2, 2, "%s-%05ld!", "Zovek", 42L);
    for (size_t i = 0; i < text.size(); ++i) {
        SetExpectedCell(expected, 2 + static_cast<int>(i), 2, text[i], -1);
    }
    EXPECT_EQ(SnapshotScreen(), expected) << "PrintAt keeps the attributes";

    PrintAtAttr(5, 5, 0x4F, "%s", "");
    EXPECT_EQ(SnapshotScreen(), expected) << "an empty text writes nothing";
}

TEST_F(TextOutputTest, FullLastRowStopsAtTheScreenEnd) {
    const uint8_t after[2] = {PeekByte(ColourVideoSegment, TestScreenBytes),
                              PeekByte(ColourVideoSegment, TestScreenBytes + 1)};
    PrintAtAttr(1, 25, 0x1F, "%s", std::string(80, '=').c_str());
    for (int x = 1; x <= 80; ++x) {
        ASSERT_EQ(VideoChar(x, 25), '=') << "column " << x;
        ASSERT_EQ(VideoAttr(x, 25), 0x1F) << "column " << x;
    }
    EXPECT_EQ(VideoChar(80, 24), BlankCharacter);
    EXPECT_EQ(PeekByte(ColourVideoSegment, TestScreenBytes), after[0]);
    EXPECT_EQ(PeekByte(ColourVideoSegment, TestScreenBytes + 1), after[1]);
}

TEST_F(TextOutputTest, LongOutputIsCutTo511Characters) {
    const std::string text(600, 'L');
    PrintAt(1, 1, "%s", text.c_str());
    EXPECT_EQ(PeekByte(ColourVideoSegment, 2 * 510), 'L');
    EXPECT_EQ(PeekByte(ColourVideoSegment, 2 * 511), BlankCharacter);
}

TEST_F(TextOutputTest, CentringOnTheScreenWidth) {
    struct Case {
        uint8_t columns;
        int length;
        int column;
    };
    const Case cases[] = {
        {80, 20, 30}, {80, 21, 30}, {80, 1, 40}, {80, 79, 1},
        {40, 20, 10}, {40, 5, 18},  {80, 80, 1},  // as wide as the screen: kept in column 1
    };
    for (bool withAttr : {false, true}) {
        for (const Case& c : cases) {
            ResetPc();
            PokeByte(BiosDataSegment, BdaColumns, c.columns);
            const std::string text(static_cast<size_t>(c.length), 'c');
            if (withAttr) {
                PrintCentredAttr(3, 0x2E, "%s", text.c_str());
            } else {
                PrintCentred(3, "%s", text.c_str());
            }
            // Row 3 of a 40-column screen lies in row 2 of the 80-column view.
            const int viewRow = c.columns == 80 ? 3 : 2;
            EXPECT_EQ(FirstWrittenColumn(viewRow), c.column)
                << "case W=" << int{c.columns} << " L=" << c.length << " attr " << withAttr;
            if (withAttr && c.columns == 80) {
                EXPECT_EQ(VideoAttr(c.column, 3), 0x2E) << "case L=" << c.length;
            }
        }
    }
}

TEST_F(TextOutputTest, CentringBetweenTwoColumns) {
    struct Case {
        int8_t x1;
        int8_t x2;
        int length;
        int column;
    };
    const Case cases[] = {
        {1, 80, 20, 31}, {1, 80, 21, 30}, {1, 80, 80, 1}, {1, 80, 100, 1},
        {3, 12, 4, 6},   {3, 12, 5, 5},   {3, 12, 10, 3}, {3, 12, 200, 3},
    };
    for (bool withAttr : {false, true}) {
        for (const Case& c : cases) {
            ResetPc();
            const std::string text(static_cast<size_t>(c.length), 'b');
            if (withAttr) {
                PrintBetweenAttr(c.x1, c.x2, 4, 0x3E, "%s", text.c_str());
            } else {
                PrintBetween(c.x1, c.x2, 4, "%s", text.c_str());
            }
            EXPECT_EQ(FirstWrittenColumn(4), c.column)
                << "case " << int{c.x1} << "-" << int{c.x2} << " L=" << c.length;
            EXPECT_EQ(VideoAttr(c.column, 4), withAttr ? 0x3E : DefaultAttribute)
                << "case " << int{c.x1} << "-" << int{c.x2} << " L=" << c.length;
        }
    }
}

TEST_F(TextOutputTest, ClearsCoverTheirRowsFromTheRightColumn) {
    enum Effect { Clear, Paint, Blank, Fill };
    struct Case {
        const char* name;
        std::function<void()> clear;
        Effect effect;
        int x1, y1, x2, y2;
    };
    const uint8_t attr = 0x5C;
    const uint8_t fill = 0xB2;
    // The cursor is in column 31 of row 10; the row argument is 7.
    const Case cases[] = {
        {"ClearScreen", [=] { ClearScreen(attr); }, Clear, 1, 1, 80, 25},
        {"ClearRow", [=] { ClearRow(7, attr); }, Clear, 1, 7, 80, 7},
        {"ClearRowFromCursor", [=] { ClearRowFromCursor(7, attr); }, Clear, 31, 7, 80, 7},
        {"PaintScreen", [=] { PaintScreen(attr); }, Paint, 1, 1, 80, 25},
        {"PaintRow", [=] { PaintRow(7, attr); }, Paint, 1, 7, 80, 7},
        {"PaintRowFromCursor", [=] { PaintRowFromCursor(7, attr); }, Paint, 31, 7, 80, 7},
        {"BlankScreen", [] { BlankScreen(); }, Blank, 1, 1, 80, 25},
        {"BlankRow", [] { BlankRow(7); }, Blank, 1, 7, 80, 7},
        {"BlankRowFromCursor", [] { BlankRowFromCursor(7); }, Blank, 31, 7, 80, 7},
        {"FillScreenChar", [=] { FillScreenChar(fill); }, Fill, 1, 1, 80, 25},
        {"FillRowChar", [=] { FillRowChar(7, fill); }, Fill, 1, 7, 80, 7},
        {"FillRowFromCursorChar", [=] { FillRowFromCursorChar(7, fill); }, Fill, 31, 7, 80, 7},
    };
    for (const Case& c : cases) {
        FillPattern();
        PokeByte(BiosDataSegment, BdaCursorColumn, 30);
        PokeByte(BiosDataSegment, BdaCursorRow, 9);
        std::vector<uint8_t> expected = SnapshotScreen();
        c.clear();
        for (int y = c.y1; y <= c.y2; ++y) {
            for (int x = c.x1; x <= c.x2; ++x) {
                int character = c.effect == Clear || c.effect == Blank ? BlankCharacter
                                : c.effect == Fill                     ? fill
                                                                       : -1;
                int newAttr = c.effect == Clear || c.effect == Paint ? attr : -1;
                SetExpectedCell(expected, x, y, character, newAttr);
            }
        }
        EXPECT_EQ(SnapshotScreen(), expected) << "case " << c.name;
    }
}

TEST_F(TextOutputTest, ClearRowFromCursorAtTheEdges) {
    FillPattern();
    PokeByte(BiosDataSegment, BdaCursorColumn, 0);
    ClearRowFromCursor(3, 0x12);
    EXPECT_EQ(VideoChar(1, 3), BlankCharacter);
    EXPECT_EQ(VideoAttr(80, 3), 0x12);
    EXPECT_NE(VideoAttr(80, 2), 0x12);

    FillPattern();
    PokeByte(BiosDataSegment, BdaCursorColumn, 79);
    ClearRowFromCursor(3, 0x12);
    EXPECT_NE(VideoAttr(79, 3), 0x12);
    EXPECT_EQ(VideoChar(80, 3), BlankCharacter);
    EXPECT_EQ(VideoAttr(80, 3), 0x12);
    EXPECT_NE(VideoAttr(1, 4), 0x12);
}

TEST_F(TextOutputTest, DefaultClearsUseDefaultAttr) {
    FillPattern();
    PokeByte(BiosDataSegment, BdaCursorColumn, 69);
    PokeByte(BiosDataSegment, BdaCursorRow, 11);
    std::vector<uint8_t> expected = SnapshotScreen();
    ClearToEndOfLine();
    for (int x = 70; x <= 80; ++x) {
        SetExpectedCell(expected, x, 12, BlankCharacter, 0x00);
    }
    EXPECT_EQ(SnapshotScreen(), expected) << "DefaultAttr 0: black on black";

    SetDefaultAttr(0x1F);
    ClearInterruptLog();
    ClearScreenDefault();
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            SetExpectedCell(expected, x, y, BlankCharacter, 0x1F);
        }
    }
    EXPECT_EQ(SnapshotScreen(), expected);
    std::vector<Registers> moves = CallsOf(IntVideo, FunctionSetCursorPosition);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].bh, 0);
    EXPECT_EQ(moves[0].dh, 0);
    EXPECT_EQ(moves[0].dl, 0);
}

// Renders a region of the screen with one letter per glyph of BoxSingle,
// '.' for a cell still holding the pattern and '?' for anything else.
std::vector<std::string> RenderFrame(const std::vector<uint8_t>& pattern, int width, int height,
                                     uint8_t attr) {
    const std::string legend = "a-b|cd";
    std::vector<std::string> rows;
    for (int y = 1; y <= height; ++y) {
        std::string row;
        for (int x = 1; x <= width; ++x) {
            size_t offset = TestCellOffset(x, y);
            uint8_t character = VideoChar(x, y);
            uint8_t cellAttr = VideoAttr(x, y);
            char shown = '?';
            if (character == pattern[offset] && cellAttr == pattern[offset + 1]) {
                shown = '.';
            } else if (cellAttr == attr) {
                for (size_t i = 0; i < legend.size(); ++i) {
                    if (character == static_cast<uint8_t>(BoxSingle.glyphs[i])) {
                        shown = legend[i];
                    }
                }
            }
            row += shown;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(TextOutputTest, DrawBoxFramesIncludingDegenerateBoxes) {
    struct Case {
        const char* name;
        int8_t x1, y1, x2, y2;
        std::vector<std::string> picture;  // columns 1 to 7, rows 1 to 6
    };
    const Case cases[] = {
        {"ordinary",
         2,
         2,
         6,
         5,
         {".......", ".a---b.", ".|...|.", ".|...|.", ".c---d.", "......."}},
        {"x2 = x1 + 1",
         2,
         2,
         3,
         5,
         {".......", ".ab....", ".||....", ".||....", ".cd....", "......."}},
        {"y2 = y1 + 1",
         2,
         2,
         6,
         3,
         {".......", ".a---b.", ".c---d.", ".......", ".......", "......."}},
        {"y1 = y2", 2, 2, 6, 2, {".......", ".c---d.", ".......", ".......", ".......", "......."}},
        {"x1 = x2", 2, 2, 2, 4, {".......", ".b.....", ".|.....", ".d.....", ".......", "......."}},
        {"one cell",
         3,
         3,
         3,
         3,
         {".......", ".......", "..d....", ".......", ".......", "......."}},
    };
    for (const Case& c : cases) {
        FillPattern();
        const std::vector<uint8_t> pattern = SnapshotScreen();
        DrawBox(c.x1, c.y1, c.x2, c.y2, 0x01, BoxSingle);
        EXPECT_EQ(RenderFrame(pattern, 7, 6, 0x01), c.picture) << "case " << c.name;
    }
}

TEST_F(TextOutputTest, DrawBoxOverTheTitleArea) {
    FillPattern();
    const std::vector<uint8_t> pattern = SnapshotScreen();
    DrawBox(1, 1, 80, 4, 0x01, BoxSingle);
    const std::string edge(78, '-');
    const std::string inside(78, '.');
    const std::vector<std::string> picture = {"a" + edge + "b", "|" + inside + "|",
                                              "|" + inside + "|", "c" + edge + "d",
                                              std::string(80, '.')};
    EXPECT_EQ(RenderFrame(pattern, 80, 5, 0x01), picture);
}

TEST_F(TextOutputTest, BoxStylesHoldTheirGlyphs) {
    struct Case {
        const char* name;
        const BoxStyle& style;
        uint8_t glyphs[6];  // top-left, horizontal, top-right, vertical, bottom-left, bottom-right
    };
    const Case cases[] = {
        {"blank", BoxBlank, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
        {"single", BoxSingle, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}},
        {"double", BoxDouble, {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}},
    };
    for (const Case& c : cases) {
        FillPattern();
        DrawBox(1, 1, 3, 3, 0x0A, c.style);
        const uint8_t drawn[6] = {VideoChar(1, 1), VideoChar(2, 1), VideoChar(3, 1),
                                  VideoChar(1, 2), VideoChar(1, 3), VideoChar(3, 3)};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(drawn[i], c.glyphs[i]) << "case " << c.name << " glyph " << i;
        }
        EXPECT_EQ(VideoChar(3, 2), c.glyphs[3]) << "case " << c.name;
        EXPECT_EQ(VideoChar(2, 3), c.glyphs[1]) << "case " << c.name;
        EXPECT_EQ(VideoAttr(2, 3), 0x0A) << "case " << c.name;
        EXPECT_EQ(c.style.glyphs[6], '\0') << "case " << c.name;
    }
}

TEST_F(TextOutputTest, LinesWithReversedRangesDrawNothing) {
    FillPattern();
    const std::vector<uint8_t> before = SnapshotScreen();
    HorizontalLine(10, 9, 5, 0x01, 'H');
    VerticalLine(10, 9, 5, 0x01, 'V');
    EXPECT_EQ(SnapshotScreen(), before);

    VerticalLine(24, 25, 80, 0x02, 'V');
    EXPECT_EQ(VideoChar(80, 23), before[TestCellOffset(80, 23)]);
    EXPECT_EQ(VideoChar(80, 24), 'V');
    EXPECT_EQ(VideoChar(80, 25), 'V');
    EXPECT_EQ(VideoAttr(80, 25), 0x02);
}

}  // namespace
