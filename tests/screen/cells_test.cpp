/*
 * Checks the text-mode cell routines by comparing video memory byte for byte with a separately
 * built expectation. The drawing tests fill the page with a pattern, copy it, change the copy as
 * the call should, and compare whole pages, so a stray write anywhere shows up. Save buffers hold
 * character then attribute, row by row. ScreenSave is used in the order Init, Alloc, Store,
 * Restore, Free, and the return values tell whether anything was done.
 */
#include "screen/cells.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/pc.h"
#include "tests/screen/screen_fixture.h"

namespace {

using CellsTest = ScreenTest;

// Applies one expected write to a page copy. A negative character or attr leaves that byte alone,
// which models calls that change only one half of a cell.
void SetExpectedCell(std::vector<uint8_t>& screen, int x, int y, int character, int attr) {
    size_t offset = TestCellOffset(x, y);
    if (character >= 0) {
        screen[offset] = static_cast<uint8_t>(character);
    }
    if (attr >= 0) {
        screen[offset + 1] = static_cast<uint8_t>(attr);
    }
}

TEST_F(CellsTest, SingleCellsKeepArgumentOrderAndTheOtherByte) {
    PutCell(3, 2, 0x1E, 'A');
    EXPECT_EQ(VideoChar(3, 2), 'A');
    EXPECT_EQ(VideoAttr(3, 2), 0x1E);

    uint8_t attr = 0;
    uint8_t character = 0;
    GetCell(3, 2, attr, character);
    EXPECT_EQ(attr, 0x1E);
    EXPECT_EQ(character, 'A');

    PutCellChar(3, 2, 'B');
    EXPECT_EQ(GetCellChar(3, 2), 'B');
    EXPECT_EQ(GetCellAttr(3, 2), 0x1E);
    PutCellAttr(3, 2, 0x4F);
    EXPECT_EQ(GetCellChar(3, 2), 'B');
    EXPECT_EQ(GetCellAttr(3, 2), 0x4F);
}

TEST_F(CellsTest, CellsFollowTheBiosStateAtEveryCall) {
    PokeByte(BiosDataSegment, BdaVideoMode, VideoModeMonoText);
    // Offset 2 * (80 * 24 + 79) = 3998 is the last cell of an 80-column page, expected in the mono
    // segment because the mode byte changed.
    PutCell(80, 25, 0x70, 'M');
    EXPECT_EQ(PeekByte(MonoVideoSegment, 3998), 'M');
    EXPECT_EQ(PeekByte(MonoVideoSegment, 3999), 0x70);

    PokeByte(BiosDataSegment, BdaVideoMode, VideoModeColourText);
    PokeByte(BiosDataSegment, BdaColumns, 40);
    // With 40 columns row 2 starts at 2 * 40 = 80 instead of 160, so a width or segment remembered
    // from the write before would miss this byte.
    PutCell(1, 2, 0x17, 'C');
    EXPECT_EQ(PeekByte(ColourVideoSegment, 80), 'C');
}

TEST_F(CellsTest, TextWritesRunOnIntoTheNextRow) {
    FillPattern();
    std::vector<uint8_t> expected = SnapshotScreen();
    // Column 80 ends row 3, so the third letter lands in column 1 of row 4; the text is neither
    // clipped nor wrapped within its row.
    PutTextAttr(79, 3, 0x2A, "wxyz");
    SetExpectedCell(expected, 79, 3, 'w', 0x2A);
    SetExpectedCell(expected, 80, 3, 'x', 0x2A);
    SetExpectedCell(expected, 1, 4, 'y', 0x2A);
    SetExpectedCell(expected, 2, 4, 'z', 0x2A);
    EXPECT_EQ(SnapshotScreen(), expected);

    PutText(80, 5, "\xDB\xB0");
    SetExpectedCell(expected, 80, 5, 0xDB, -1);
    SetExpectedCell(expected, 1, 6, 0xB0, -1);
    EXPECT_EQ(SnapshotScreen(), expected) << "PutText leaves attributes";

    PutText(1, 1, "");
    PutTextAttr(1, 1, 0x11, "");
    EXPECT_EQ(SnapshotScreen(), expected) << "an empty text writes nothing";
}

TEST_F(CellsTest, RectanglesTouchExactlyTheirCells) {
    enum Op { Clear, Paint, Blank, Fill };
    struct Case {
        const char* name;
        Op op;
        int8_t x1, y1, x2, y2;
        bool empty;
    };
    const Case cases[] = {
        {"clear title band", Clear, 2, 2, 79, 3, false},
        {"paint title band", Paint, 2, 2, 79, 3, false},
        {"blank title band", Blank, 2, 2, 79, 3, false},
        {"fill title band", Fill, 2, 2, 79, 3, false},
        {"clear one cell", Clear, 5, 5, 5, 5, false},
        {"fill one cell", Fill, 80, 25, 80, 25, false},
        {"clear whole screen", Clear, 1, 1, 80, 25, false},
        {"x1 > x2", Clear, 6, 1, 5, 2, true},
        {"y1 > y2", Paint, 1, 6, 2, 5, true},
    };
    const uint8_t attr = 0x1B;
    const uint8_t fill = 0xB1;
    for (const Case& c : cases) {
        // The page is refilled for each case, otherwise cells already changed by an earlier case
        // could hide a missing write.
        FillPattern();
        std::vector<uint8_t> expected = SnapshotScreen();
        switch (c.op) {
            case Clear:
                ClearRect(c.x1, c.y1, c.x2, c.y2, attr);
                break;
            case Paint:
                PaintRect(c.x1, c.y1, c.x2, c.y2, attr);
                break;
            case Blank:
                BlankRect(c.x1, c.y1, c.x2, c.y2);
                break;
            case Fill:
                FillRectChar(c.x1, c.y1, c.x2, c.y2, fill);
                break;
        }
        if (!c.empty) {
            for (int y = c.y1; y <= c.y2; ++y) {
                for (int x = c.x1; x <= c.x2; ++x) {
                    // Clear and Blank put a space, Fill its own character, and Paint keeps the old
                    // one, marked by -1. Only Clear and Paint change the attribute.
                    int character = c.op == Clear || c.op == Blank ? 0x20
                                    : c.op == Fill                 ? fill
                                                                   : -1;
                    int newAttr = c.op == Clear || c.op == Paint ? attr : -1;
                    SetExpectedCell(expected, x, y, character, newAttr);
                }
            }
        }
        EXPECT_EQ(SnapshotScreen(), expected) << "case " << c.name;
    }
}

TEST_F(CellsTest, SaveAndRestoreTheWholeScreen) {
    FillPattern();
    const std::vector<uint8_t> before = SnapshotScreen();
    std::vector<uint8_t> buffer(TestScreenBytes + 2, 0xEE);
    SaveRect(1, 1, 80, 25, buffer.data());

    EXPECT_EQ(buffer[158], VideoChar(80, 1));
    EXPECT_EQ(buffer[159], VideoAttr(80, 1));
    EXPECT_EQ(buffer[160], VideoChar(1, 2));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.begin()));
    EXPECT_EQ(buffer[TestScreenBytes], 0xEE) << "nothing written past the last entry";

    // The pattern never holds a 0x20 character or a 0x00 attribute, so this clear changes every
    // byte and the restore has to bring all of them back.
    ClearRect(1, 1, 80, 25, 0x00);
    RestoreRect(1, 1, 80, 25, buffer.data());
    EXPECT_EQ(SnapshotScreen(), before);
}

TEST_F(CellsTest, RectangleBufferIsRowByRow) {
    PutCell(79, 1, 0x11, 'a');
    PutCell(80, 1, 0x22, 'b');
    PutCell(79, 2, 0x33, 'c');
    PutCell(80, 2, 0x44, 'd');
    uint8_t buffer[8] = {};
    SaveRect(79, 1, 80, 2, buffer);
    const uint8_t expected[8] = {'a', 0x11, 'b', 0x22, 'c', 0x33, 'd', 0x44};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0);

    const uint8_t replacement[8] = {'w', 0x55, 'x', 0x66, 'y', 0x77, 'z', 0x08};
    // The same 2 x 2 layout goes to another corner: bytes 4 and 5 belong to (1, 11), and byte 7 is
    // the attribute of (2, 11).
    RestoreRect(1, 10, 2, 11, replacement);
    EXPECT_EQ(VideoChar(2, 10), 'x');
    EXPECT_EQ(VideoAttr(2, 10), 0x66);
    EXPECT_EQ(VideoChar(1, 11), 'y');
    EXPECT_EQ(VideoAttr(2, 11), 0x08);
}

TEST_F(CellsTest, EmptyScreenSaveDoesNothing) {
    FillPattern();
    const std::vector<uint8_t> before = SnapshotScreen();
    ScreenSave ss;
    ss.cells = reinterpret_cast<uint8_t*>(&ss);  // garbage Init must overwrite
    ss.right = 9;
    ss.bottom = 9;
    ScreenSaveInit(ss);
    EXPECT_EQ(ss.cells, nullptr);
    EXPECT_EQ(ss.right, 0);
    EXPECT_EQ(ss.bottom, 0);
    EXPECT_EQ(ScreenSaveStore(ss, 1, 1), 0);
    EXPECT_EQ(ScreenSaveRestore(ss, 1, 1), 0);
    EXPECT_EQ(ScreenSaveFree(ss), 0);
    EXPECT_EQ(SnapshotScreen(), before);
}

TEST_F(CellsTest, ScreenSaveAllocOfZeroBytesGivesNoBuffer) {
    struct Case {
        int8_t right;
        int8_t bottom;
    };
    const Case cases[] = {{0, 25}, {80, 0}, {0, 0}};
    for (const Case& c : cases) {
        ScreenSave ss;
        ScreenSaveInit(ss);
        // Nonzero values are set after Init to show that a refused Alloc leaves them alone. They
        // also show that Store needs a buffer: it returns 0 here though both are 7.
        ss.right = 7;
        ss.bottom = 7;
        EXPECT_EQ(ScreenSaveAlloc(ss, c.right, c.bottom), 0)
            << "case " << int{c.right} << "x" << int{c.bottom};
        EXPECT_EQ(ss.cells, nullptr);
        EXPECT_EQ(ss.right, 7) << "previous value kept";
        EXPECT_EQ(ss.bottom, 7);
        EXPECT_EQ(ScreenSaveStore(ss, 1, 1), 0);
    }
}

TEST_F(CellsTest, ScreenSaveStoresFromTheGivenCorner) {
    ScreenSave ss;
    ScreenSaveInit(ss);
    ASSERT_EQ(ScreenSaveAlloc(ss, 80, 25), 1);
    EXPECT_EQ(ss.right, 80);
    EXPECT_EQ(ss.bottom, 25);

    FillPattern();
    const std::vector<uint8_t> before = SnapshotScreen();
    // right and bottom name the last column and row, not a width and height: starting at column 41
    // saves 80 - 41 + 1 = 40 columns.
    ASSERT_EQ(ScreenSaveStore(ss, 41, 1), 1);
    // 40 cells per row, rows 1 to 25: 1000 entries at the start of the buffer.
    for (int y = 1; y <= 25; ++y) {
        for (int x = 41; x <= 80; ++x) {
            // Entries are packed by the saved width: (41, 2) is entry 40 at byte 80, and (80, 25)
            // is entry 999 at byte 1998.
            size_t entry = static_cast<size_t>((y - 1) * 40 + (x - 41)) * 2;
            ASSERT_EQ(ss.cells[entry], VideoChar(x, y)) << "cell " << x << "," << y;
            ASSERT_EQ(ss.cells[entry + 1], VideoAttr(x, y)) << "cell " << x << "," << y;
        }
    }

    ClearRect(1, 1, 80, 25, 0x00);
    // The corner matches the one stored from, so the 40-cell rows line up again.
    ASSERT_EQ(ScreenSaveRestore(ss, 41, 1), 1);
    EXPECT_EQ(VideoChar(40, 1), 0x20) << "left half stays cleared";
    EXPECT_EQ(VideoAttr(40, 25), 0x00);
    EXPECT_EQ(VideoChar(41, 1), before[TestCellOffset(41, 1)]);
    EXPECT_EQ(VideoAttr(80, 25), before[TestCellOffset(80, 25) + 1u]);

    EXPECT_EQ(ScreenSaveFree(ss), 1);
    EXPECT_EQ(ScreenSaveFree(ss), 0) << "a released buffer is not released again";
}

}  // namespace
