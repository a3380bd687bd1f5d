#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_display.h"
#include "platform/dos.h"
#include "platform/pc.h"

namespace {

struct Captured {
    LineChannel channel;
    std::string text;
    uint8_t attribute;
};
std::vector<Captured> captured;
std::vector<std::string> events;

// Takes the line-mode text, so the tests neither print nor depend on a terminal.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetPc();
        captured.clear();
        events.clear();
        HostDisplayHooks hooks{};
        hooks.lineOutput = [](LineChannel channel, const char* bytes, size_t length,
                              uint8_t attribute) {
            captured.push_back({channel, std::string(bytes, length), attribute});
            return true;
        };
        hooks.screenCleared = [] { events.push_back("cleared"); };
        hooks.autoScrollChanged = [](bool on) {
            events.push_back(on ? "scroll on" : "scroll off");
        };
        SetHostDisplayHooks(&hooks);
    }
    void TearDown() override { SetHostDisplayHooks(nullptr); }
};

uint16_t Cell(int column, int row) {
    return PeekWord(ColourVideoSegment, static_cast<uint16_t>(2 * (80 * row + column)));
}
void SetCell(int column, int row, uint16_t cell) {
    PokeWord(ColourVideoSegment, static_cast<uint16_t>(2 * (80 * row + column)), cell);
}
uint8_t CursorColumn() {
    return PeekByte(BiosDataSegment, BdaCursorColumn);
}
uint8_t CursorRow() {
    return PeekByte(BiosDataSegment, BdaCursorRow);
}

std::string RowText(int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
        text += static_cast<char>(Cell(column, row) & 0xFF);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(ConsoleTest, ColourKeepsTheBackgroundFoundUnderTheCursor) {
    SetCell(0, 0, 0x1F20);  // blue background where the cursor stands
    ConsoleSetTextColour(14);
    ConsolePrintf("\r\nZovek %s\r\n", "v1.00");
    EXPECT_EQ(Cell(0, 1), 0x1E5A);  // 'Z' yellow on blue
    EXPECT_EQ(Cell(10, 1), 0x1E30);
    EXPECT_EQ(Cell(0, 0), 0x1F20);  // the CR LF wrote nothing
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorColumn(), 0);
    EXPECT_EQ(ConsoleCursorRow(), 3);
    ConsoleSetTextColour(0x83);  // only the low four bits count
    ConsolePrintf("x");
    EXPECT_EQ(Cell(0, 2), 0x1378);
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].channel, LineChannel::Console);
    EXPECT_EQ(captured[0].text, "\r\nZovek v1.00\r\n");
    EXPECT_EQ(captured[0].attribute, 0x1E);
    EXPECT_EQ(captured[1].attribute, 0x13);
}

TEST_F(ConsoleTest, LineFeedOnlyMovesDownAndLongLinesWrap) {
    ConsolePrintf("ab\ncd");
    EXPECT_EQ(RowText(0), "ab");
    EXPECT_EQ(RowText(1), "  cd");
    ConsoleGotoXY(79, 5);
    ConsolePrintf("WXYZ");
    EXPECT_EQ(RowText(4).substr(78), "WX");
    EXPECT_EQ(RowText(5), "YZ");
    EXPECT_EQ(ConsoleCursorRow(), 6);
    EXPECT_EQ(CursorColumn(), 2);
}

TEST_F(ConsoleTest, BottomRowScrollsOnlyWithAutoScroll) {
    for (int row = 0; row < 25; ++row) {
        ConsoleGotoXY(1, static_cast<uint8_t>(row + 1));
        ConsolePrintf("row %d", row);
    }
    ConsoleSetTextColour(2);
    ConsolePrintf("\r\nnew");
    EXPECT_EQ(RowText(0), "row 1");
    EXPECT_EQ(RowText(23), "row 24");
    EXPECT_EQ(RowText(24), "new");
    EXPECT_EQ(Cell(79, 24), 0x0220);  // the new row in the text attribute
    EXPECT_EQ(ConsoleCursorRow(), 25);

    ConsoleSetAutoScroll(false);
    ConsolePrintf("\r\nlast");
    EXPECT_EQ(RowText(0), "row 1");  // no scroll
    EXPECT_EQ(RowText(24), "last");
    // Running off the bottom row's end starts that row over.
    ConsoleGotoXY(79, 25);
    ConsolePrintf("abcd");
    EXPECT_EQ(RowText(0), "row 1");
    EXPECT_EQ(RowText(24).substr(0, 4), "cdst");
    EXPECT_EQ(Cell(78, 24) & 0xFF, 'a');
    EXPECT_EQ(ConsoleCursorRow(), 25);
    EXPECT_EQ(CursorColumn(), 2);
    ConsoleSetAutoScroll(true);
    EXPECT_EQ(events, (std::vector<std::string>{"scroll off", "scroll on"}));
}

TEST_F(ConsoleTest, ClearScreenAndGotoXY) {
    SetCell(0, 0, 0x4720);  // red background
    ConsoleSetTextColour(7);
    SetCell(40, 12, 0x0741);
    ConsoleGotoXY(10, 10);
    ConsoleClearScreen();
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(Cell(column, row), 0x4720) << column << "," << row;
        }
    }
    EXPECT_EQ(CursorRow(), 0);
    EXPECT_EQ(CursorColumn(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"cleared"}));
    ConsoleGotoXY(80, 25);
    EXPECT_EQ(CursorColumn(), 79);
    EXPECT_EQ(CursorRow(), 24);
    ConsoleGotoXY(81, 1);  // off the screen: the cursor stays
    EXPECT_EQ(CursorColumn(), 79);
    // ResetPc starts the console over: auto-scroll on, the attribute taken anew.
    ResetPc();
    SetCell(0, 0, 0x3020);
    ConsolePrintf("q");
    EXPECT_EQ(Cell(0, 0), 0x3071);
}

TEST_F(ConsoleTest, DosOutputGoesToTheScreenKeepingAttributes) {
    SetCell(0, 3, 0x1741);
    SetCell(9, 3, 0x2F41);
    ConsoleGotoXY(1, 4);
    DosPrintf("a\tb%s\n", "c");
    DosErrorPrintf("err\r\n");
    EXPECT_EQ(Cell(0, 3), 0x1761);  // character written, attribute kept
    EXPECT_EQ(Cell(1, 3), 0x0720);  // the tab runs to column 8
    EXPECT_EQ(Cell(8, 3), 0x0762);
    EXPECT_EQ(Cell(9, 3), 0x2F63);
    EXPECT_EQ(RowText(4), "err");  // a text stream's LF is CR LF on the screen
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorColumn(), 0);
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].channel, LineChannel::StandardOutput);
    EXPECT_EQ(captured[0].text, "a\tbc\n");
    EXPECT_EQ(captured[1].channel, LineChannel::StandardError);
    // DOS output at the bottom scrolls the screen.
    ConsoleGotoXY(1, 25);
    DosPrintf("bottom\n");
    EXPECT_EQ(RowText(23), "bottom");
    EXPECT_EQ(RowText(3), "err");
}

}  // namespace
