#include "run/run_display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/pc.h"
#include "screen/cells.h"
#include "screen/video_state.h"

namespace {

// The screen as text rows, box characters shown as + - |.
std::string RowText(int row) {
    std::string text;
    for (int8_t x = 1; x <= ScreenColumns; ++x) {
        uint8_t c = GetCellChar(x, static_cast<int8_t>(row));
        switch (c) {
            case 0xDA:
            case 0xBF:
            case 0xC0:
            case 0xD9:
                text += '+';
                break;
            case 0xC4:
                text += '-';
                break;
            case 0xB3:
                text += '|';
                break;
            default:
                text += static_cast<char>(c);
        }
    }
    return text;
}

std::string Framed(const std::string& inside) {
    return "|" + inside + std::string(78 - inside.size(), ' ') + "|";
}
std::string TopFrame(const std::string& title) {
    return "+-" + title + std::string(77 - title.size(), '-') + "+";
}

struct AttrRun {
    int row;
    int firstColumn;
    int lastColumn;
    uint8_t attribute;
};

void ExpectAttributes(const AttrRun& run) {
    for (int x = run.firstColumn; x <= run.lastColumn; ++x) {
        ASSERT_EQ(GetCellAttr(static_cast<int8_t>(x), static_cast<int8_t>(run.row)), run.attribute)
            << "row " << run.row << " column " << x;
    }
}

class RunDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetPc();
        ResetScreenLibrary();
    }
    SavedScreen saved{};
};

TEST_F(RunDisplayTest, OpenDrawsTheLayout) {
    ConsoleGotoXY(1, 12);
    OpenRunDisplay(saved, "C:\\ECHOES.NA");
    EXPECT_EQ(saved.savedCursorRow, 12);

    const std::string full = std::string(78, '-');
    const std::string expected[25] = {
        "+" + full + "+",
        Framed(" Zovek v1.00"),
        Framed(" Automatically add message areas to your Telegard v3.02+ BBS"),
        "+" + full + "+",
        TopFrame(" Messages "),
        Framed(" Beginning operations"),
        "+" + full + "+",
        TopFrame(" Activity "),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(""),
        Framed(" Opening echolist (C:\\ECHOES.NA)"),
        "+" + full + "+",
        " Press <Escape> to abort" + std::string(56, ' '),
    };
    for (int row = 1; row <= ScreenRows; ++row) {
        EXPECT_EQ(RowText(row), expected[row - 1]) << "row " << row;
    }
    EXPECT_EQ(GetCellChar(1, 1), 0xDA);
    EXPECT_EQ(GetCellChar(80, 1), 0xBF);
    EXPECT_EQ(GetCellChar(1, 24), 0xC0);
    EXPECT_EQ(GetCellChar(80, 24), 0xD9);

    const AttrRun runs[] = {
        {1, 1, 80, 0x01},  {4, 1, 80, 0x01},  {7, 1, 80, 0x01},  {24, 1, 80, 0x01},
        {2, 1, 1, 0x01},   {2, 2, 13, 0x1E},  {2, 14, 79, 0x1B}, {2, 80, 80, 0x01},
        {3, 1, 1, 0x01},   {3, 2, 79, 0x1B},  {3, 80, 80, 0x01}, {5, 1, 2, 0x01},
        {5, 3, 12, 0x0E},  {5, 13, 80, 0x01}, {6, 1, 1, 0x01},   {6, 2, 2, 0x07},
        {6, 3, 22, 0x03},  {6, 23, 79, 0x07}, {6, 80, 80, 0x01}, {8, 1, 2, 0x01},
        {8, 3, 12, 0x0E},  {8, 13, 80, 0x01}, {23, 3, 33, 0x03}, {23, 34, 79, 0x07},
        {25, 1, 80, 0x1F},
    };
    for (const AttrRun& run : runs) {
        ExpectAttributes(run);
    }
    for (int row = 9; row <= 23; ++row) {
        ExpectAttributes({row, 1, 1, 0x01});
        ExpectAttributes({row, 80, 80, 0x01});
        if (row < 23) {
            ExpectAttributes({row, 2, 79, 0x07});
        }
    }
}

TEST_F(RunDisplayTest, ActivityLinesScrollInsideTheFrame) {
    OpenRunDisplay(saved, "ECHOES.NA");
    ClearInterruptLog();
    WriteActivityLine(0x03, "line %d", 1);
    ASSERT_GE(InterruptLogCount(), 1u);
    const InterruptRecord& scroll = InterruptLogEntry(0);
    EXPECT_EQ(scroll.number, IntVideo);
    EXPECT_EQ(scroll.in.ah, 0x06);
    EXPECT_EQ(scroll.in.al, 1);
    EXPECT_EQ(scroll.in.bh, 0x07);
    EXPECT_EQ(scroll.in.ch, 8);
    EXPECT_EQ(scroll.in.cl, 1);
    EXPECT_EQ(scroll.in.dh, 22);
    EXPECT_EQ(scroll.in.dl, 78);
    EXPECT_EQ(RowText(22), Framed(" Opening echolist (ECHOES.NA)"));
    EXPECT_EQ(RowText(23), Framed(" line 1"));
    ExpectAttributes({23, 3, 8, 0x03});
    ExpectAttributes({23, 9, 79, 0x07});

    for (int n = 2; n <= 14; ++n) {
        WriteActivityLine(0x03, "line %d", n);
    }
    EXPECT_EQ(RowText(9), Framed(" Opening echolist (ECHOES.NA)"));
    WriteActivityLine(0x03, "line %d", 15);
    EXPECT_EQ(RowText(9), Framed(" line 1"));
    for (int row = 9; row <= 23; ++row) {
        EXPECT_EQ(RowText(row).find("Opening"), std::string::npos) << "row " << row;
    }

    // Long texts are cut at the pane's edge; the frame survives any number.
    const std::string longText(120, 'x');
    for (int n = 0; n < 60; ++n) {
        WriteActivityLine(n % 2 == 0 ? 0x03 : 0x0C, "Skipped %s", longText.c_str());
    }
    EXPECT_EQ(RowText(23), "| Skipped " + std::string(69, 'x') + "|");
    ExpectAttributes({22, 3, 79, 0x03});
    ExpectAttributes({23, 3, 79, 0x0C});
    for (int row = 8; row <= 24; ++row) {
        EXPECT_EQ(GetCellChar(1, static_cast<int8_t>(row)), row == 8    ? 0xDA
                                                            : row == 24 ? 0xC0
                                                                        : 0xB3);
        EXPECT_EQ(GetCellChar(80, static_cast<int8_t>(row)), row == 8    ? 0xBF
                                                             : row == 24 ? 0xD9
                                                                         : 0xB3);
        ExpectAttributes({row, 1, 1, 0x01});
        ExpectAttributes({row, 80, 80, 0x01});
    }
    EXPECT_EQ(RowText(24), "+" + std::string(78, '-') + "+");
    ExpectAttributes({24, 1, 80, 0x01});
}

TEST_F(RunDisplayTest, PollEscapeTakesOneKeyWithoutWaiting) {
    ASSERT_TRUE(PushKey(0x1E61));  // a
    EXPECT_EQ(PollEscape(), 0);
    EXPECT_EQ(KeysInBuffer(), 0);
    EXPECT_EQ(PollEscape(), 0);
    ASSERT_TRUE(PushKey(0x3B00));  // F1
    ASSERT_TRUE(PushKey(0x011B));  // Escape
    EXPECT_EQ(PollEscape(), 0);
    EXPECT_EQ(KeysInBuffer(), 1);
    EXPECT_EQ(PollEscape(), 27);
    EXPECT_EQ(KeysInBuffer(), 0);
}

TEST_F(RunDisplayTest, CloseGivesTheScreenBack) {
    uint8_t before[ScreenBackupSize];
    for (size_t i = 0; i < ScreenBackupSize; ++i) {
        before[i] = static_cast<uint8_t>(i * 7 + i / 160);
        PokeByte(ColourVideoSegment, static_cast<uint16_t>(i), before[i]);
    }
    OpenRunDisplay(saved, "ECHOES.NA");
    for (int n = 0; n < 20; ++n) {
        WriteActivityLine(0x03, "Added %d", n);
    }
    WriteMessageLine(MessageFinished);
    ClearInterruptLog();
    CloseRunDisplay(saved);
    for (size_t i = 0; i < ScreenBackupSize; ++i) {
        ASSERT_EQ(PeekByte(ColourVideoSegment, static_cast<uint16_t>(i)), before[i])
            << "byte " << i;
    }
    bool normalCursor = false;
    for (size_t i = 0; i < std::min(InterruptLogCount(), InterruptLogCapacity); ++i) {
        const InterruptRecord& r = InterruptLogEntry(i);
        if (r.number == IntVideo && r.in.ah == 0x01) {
            normalCursor = r.in.ch == 7 && r.in.cl == 8;
        }
    }
    EXPECT_TRUE(normalCursor);
}

}  // namespace
