#include "platform/pc.h"

#include <gtest/gtest.h>

#include "host/host_display.h"

namespace {

uint8_t Bda(uint16_t offset) {
    return PeekByte(BiosDataSegment, offset);
}
uint16_t BdaWord(uint16_t offset) {
    return PeekWord(BiosDataSegment, offset);
}

uint16_t CellOffset(int row, int column) {
    return static_cast<uint16_t>(2 * (80 * row + column));
}

void PutCell(int column, int row, uint8_t character, uint8_t attribute,
             uint16_t segment = ColourVideoSegment) {
    PokeByte(segment, CellOffset(row, column), character);
    PokeByte(segment, static_cast<uint16_t>(CellOffset(row, column) + 1), attribute);
}

uint16_t Cell(int column, int row, uint16_t segment = ColourVideoSegment) {
    return PeekWord(segment, CellOffset(row, column));
}

// Every cell of the 80 x 25 screen gets a character naming its place.
void FillPattern() {
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            PutCell(column, row, static_cast<uint8_t>('A' + row), static_cast<uint8_t>(column));
        }
    }
}

Registers Call(uint8_t number, uint8_t ah, uint8_t al = 0) {
    Registers regs{};
    regs.ah = ah;
    regs.al = al;
    Interrupt(number, regs);
    return regs;
}

TEST(PcMemory, PowerOnState) {
    PokeByte(0x1234, 0x10, 0x55);
    ResetPc();
    EXPECT_EQ(PeekByte(0x1234, 0x10), 0);
    struct {
        const char* name;
        uint16_t offset;
        uint16_t value;
        bool word;
    } const cases[] = {
        {"mode", BdaVideoMode, 3, false},
        {"columns", BdaColumns, 80, true},
        {"page size", BdaPageSize, 4096, true},
        {"cursor column", BdaCursorColumn, 0, false},
        {"cursor row", BdaCursorRow, 0, false},
        {"cursor start", BdaCursorStartLine, DefaultCursorStart, false},
        {"cursor end", BdaCursorEndLine, DefaultCursorEnd, false},
        {"rows - 1", BdaRowsMinusOne, 24, false},
        {"keyboard head", BdaKeyboardHead, 0x1E, true},
        {"keyboard tail", BdaKeyboardTail, 0x1E, true},
        {"buffer first", BdaKeyboardBufferFirst, 0x1E, true},
        {"buffer last", BdaKeyboardBufferLast, 0x3E, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.word ? BdaWord(c.offset) : Bda(c.offset), c.value) << c.name;
    }
    EXPECT_EQ(Cell(0, 0), 0x0720);
    EXPECT_EQ(Cell(79, 24), 0x0720);
    EXPECT_EQ(KeysInBuffer(), 0);
    EXPECT_EQ(InterruptLogCount(), 0u);
}

TEST(PcMemory, SegmentOffsetAliasingAndWrapAt1MiB) {
    ResetPc();
    PokeByte(0xB800, 0x0010, 0x41);
    EXPECT_EQ(PeekByte(0xB801, 0x0000), 0x41);
    // FFFF:0010 is linear 100000h, which wraps to 0.
    PokeByte(0xFFFF, 0x0010, 0x99);
    EXPECT_EQ(ConventionalMemory()[0], 0x99);
    // A word whose high byte lies past the top wraps as well.
    PokeWord(0xFFFF, 0x000F, 0xBEEF);
    EXPECT_EQ(ConventionalMemory()[0xFFFFF], 0xEF);
    EXPECT_EQ(ConventionalMemory()[0], 0xBE);
    EXPECT_EQ(PeekWord(0xFFFF, 0x000F), 0xBEEF);
    // A block goes on at the segment's start past its end, and at linear 0
    // past the top, as bytes put one by one do.
    const uint8_t block[] = {1, 2, 3, 4};
    PokeBytes(0xB800, 0xFFFE, block, sizeof block);
    EXPECT_EQ(PeekWord(0xB800, 0xFFFE), 0x0201);
    EXPECT_EQ(PeekWord(0xB800, 0x0000), 0x0403);
    PokeBytes(0xFFFF, 0x000E, block, sizeof block);
    EXPECT_EQ(ConventionalMemory()[0xFFFFE], 1);
    EXPECT_EQ(ConventionalMemory()[1], 4);
}

TEST(PcVideo, SetModeSetsStateAndClearsThePage) {
    struct {
        uint8_t mode;
        uint16_t segment;
        uint8_t columns;
        uint16_t pageSize;
    } const cases[] = {
        {0x03, 0xB800, 80, 4096}, {0x02, 0xB800, 80, 4096}, {0x07, 0xB000, 80, 4096},
        {0x01, 0xB800, 40, 2048}, {0x00, 0xB800, 40, 2048},
    };
    for (const auto& c : cases) {
        ResetPc();
        PutCell(5, 5, 'X', 0x4E, c.segment);
        Registers cursor{};
        cursor.ah = 0x02;
        cursor.dh = 10;
        cursor.dl = 20;
        Interrupt(IntVideo, cursor);
        Call(IntVideo, 0x00, c.mode);
        EXPECT_EQ(Bda(BdaVideoMode), c.mode) << "mode " << int(c.mode);
        EXPECT_EQ(BdaWord(BdaColumns), c.columns) << "mode " << int(c.mode);
        EXPECT_EQ(BdaWord(BdaPageSize), c.pageSize) << "mode " << int(c.mode);
        EXPECT_EQ(Bda(BdaRowsMinusOne), 24) << "mode " << int(c.mode);
        EXPECT_EQ(Bda(BdaCursorRow), 0) << "mode " << int(c.mode);
        EXPECT_EQ(Bda(BdaCursorColumn), 0) << "mode " << int(c.mode);
        EXPECT_EQ(PeekWord(c.segment, CellOffset(5, 5)), 0x0720) << "mode " << int(c.mode);
    }
    // Bit 7 of AL keeps video memory.
    ResetPc();
    PutCell(1, 1, 'K', 0x1F);
    Call(IntVideo, 0x00, 0x83);
    EXPECT_EQ(Bda(BdaVideoMode), 3);
    EXPECT_EQ(Cell(1, 1), 0x1F4B);
}

TEST(PcVideo, CursorShapeAndPosition) {
    ResetPc();
    Registers shape{};
    shape.ah = 0x01;
    shape.ch = 0x20;
    shape.cl = 0x0D;
    Interrupt(IntVideo, shape);
    EXPECT_EQ(Bda(BdaCursorStartLine), 0x20);
    EXPECT_EQ(Bda(BdaCursorEndLine), 0x0D);

    Registers place{};
    place.ah = 0x02;
    place.dh = 24;
    place.dl = 79;
    Interrupt(IntVideo, place);
    EXPECT_EQ(Bda(BdaCursorRow), 24);
    EXPECT_EQ(Bda(BdaCursorColumn), 79);
    place.bh = 1;  // page 1 keeps its own cursor at 52h/53h
    place.dh = 3;
    place.dl = 4;
    Interrupt(IntVideo, place);
    EXPECT_EQ(Bda(0x52), 4);
    EXPECT_EQ(Bda(0x53), 3);
    EXPECT_EQ(Bda(BdaCursorRow), 24);

    Registers read{};
    read.ah = 0x03;
    Interrupt(IntVideo, read);
    EXPECT_EQ(read.ch, 0x20);
    EXPECT_EQ(read.cl, 0x0D);
    EXPECT_EQ(read.dh, 24);
    EXPECT_EQ(read.dl, 79);
    read.bh = 1;
    Interrupt(IntVideo, read);
    EXPECT_EQ(read.dh, 3);
    EXPECT_EQ(read.dl, 4);
}

struct ScrollCase {
    const char* name;
    uint8_t function, lines, top, left, bottom, right;
    // For a cell inside the window: the row its content comes from, or -1 blank.
    int (*source)(int row);
};

TEST(PcVideo, ScrollWindowsUpAndDown) {
    const ScrollCase cases[] = {
        {"up 1", 0x06, 1, 2, 10, 6, 20, [](int r) { return r + 1 <= 6 ? r + 1 : -1; }},
        {"up 3", 0x06, 3, 2, 10, 6, 20, [](int r) { return r + 3 <= 6 ? r + 3 : -1; }},
        {"up 0 clears", 0x06, 0, 2, 10, 6, 20, [](int) { return -1; }},
        {"up height clears", 0x06, 5, 2, 10, 6, 20, [](int) { return -1; }},
        {"up more clears", 0x06, 200, 2, 10, 6, 20, [](int) { return -1; }},
        {"down 2", 0x07, 2, 2, 10, 6, 20, [](int r) { return r - 2 >= 2 ? r - 2 : -1; }},
        {"down 0 clears", 0x07, 0, 2, 10, 6, 20, [](int) { return -1; }},
        {"one row up", 0x06, 1, 24, 0, 24, 79, [](int) { return -1; }},
        {"full screen up 1", 0x06, 1, 0, 0, 24, 79, [](int r) { return r < 24 ? r + 1 : -1; }},
    };
    for (const ScrollCase& c : cases) {
        ResetPc();
        FillPattern();
        Registers regs{};
        regs.ah = c.function;
        regs.al = c.lines;
        regs.bh = 0x1E;
        regs.ch = c.top;
        regs.cl = c.left;
        regs.dh = c.bottom;
        regs.dl = c.right;
        Interrupt(IntVideo, regs);
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                const bool inside =
                    row >= c.top && row <= c.bottom && column >= c.left && column <= c.right;
                const int from = inside ? c.source(row) : row;
                const uint16_t expected =
                    from < 0 ? 0x1E20 : static_cast<uint16_t>(column << 8 | ('A' + from));
                ASSERT_EQ(Cell(column, row), expected)
                    << c.name << " at column " << column << " row " << row;
            }
        }
    }
}

// A page that starts near the end of the segment: its rows, one of them
// split, go on at the segment's start, and the scroll moves them there too.
TEST(PcVideo, ScrollMovesRowsThatWrapAtTheSegmentEnd) {
    ResetPc();
    constexpr uint16_t PageStart = 0xF800;
    PokeWord(BiosDataSegment, BdaPageSize, PageStart);
    PokeByte(BiosDataSegment, BdaActivePage, 1);
    auto at = [](int row, int column) {
        return static_cast<uint16_t>(PageStart + 2 * (80 * row + column));
    };
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            PokeWord(ColourVideoSegment, at(row, column),
                     static_cast<uint16_t>(column << 8 | ('A' + row)));
        }
    }
    Registers regs{};
    regs.ah = 0x06;
    regs.al = 1;
    regs.bh = 0x1E;
    regs.dh = 24;
    regs.dl = 79;
    Interrupt(IntVideo, regs);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const uint16_t expected =
                row < 24 ? static_cast<uint16_t>(column << 8 | ('A' + row + 1)) : 0x1E20;
            ASSERT_EQ(PeekWord(ColourVideoSegment, at(row, column)), expected)
                << "column " << column << " row " << row;
        }
    }
}

TEST(PcVideo, ScrollClipsToTheScreenAndUsesTheModeSegment) {
    ResetPc();
    Call(IntVideo, 0x00, 0x07);
    PutCell(79, 24, 'Z', 0x07, MonoVideoSegment);
    PutCell(79, 24, 'C', 0x07, ColourVideoSegment);
    PutCell(0, 25, 'P', 0x07, MonoVideoSegment);  // past the last row
    Registers regs{};
    regs.ah = 0x06;
    regs.bh = 0x70;
    regs.ch = 20;
    regs.cl = 70;
    regs.dh = 0xFF;  // past the bottom and the right edge
    regs.dl = 0xFF;
    Interrupt(IntVideo, regs);
    EXPECT_EQ(PeekWord(MonoVideoSegment, CellOffset(24, 79)), 0x7020);
    EXPECT_EQ(PeekWord(MonoVideoSegment, CellOffset(24, 69)), 0x0720);
    EXPECT_EQ(PeekWord(ColourVideoSegment, CellOffset(24, 79)), 0x0743);
    // Nothing past the screen's last cell was touched.
    EXPECT_EQ(PeekWord(MonoVideoSegment, CellOffset(25, 0)), 0x0750);
}

TEST(PcKeyboard, BufferTakesFifteenKeysAndWraps) {
    ResetPc();
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(PushKey(static_cast<uint16_t>(0x1E00 + i))) << "key " << i;
    }
    EXPECT_FALSE(PushKey(0x0101));
    EXPECT_EQ(KeysInBuffer(), 15);
    // Take and put more than a buffer's worth, crossing the end of the buffer.
    uint16_t next = 0x1E00;
    uint16_t pushed = 0x1E0F;
    for (int round = 0; round < 40; ++round) {
        const Registers taken = Call(IntKeyboard, 0x00);
        EXPECT_EQ(RegAx(taken), next++) << "round " << round;
        EXPECT_TRUE(PushKey(pushed++)) << "round " << round;
        EXPECT_EQ(KeysInBuffer(), 15);
        const uint16_t head = BdaWord(BdaKeyboardHead);
        EXPECT_TRUE(head >= 0x1E && head < 0x3E && head % 2 == 0) << "head " << head;
    }
}

TEST(PcKeyboard, StatusLeavesTheKeyAndTakeRemovesIt) {
    ResetPc();
    Registers status = Call(IntKeyboard, 0x01);
    EXPECT_TRUE(status.zeroFlag);
    ASSERT_TRUE(PushKey(0x011B));
    ASSERT_TRUE(PushKey(0x1C0D));
    status = Call(IntKeyboard, 0x01);
    EXPECT_FALSE(status.zeroFlag);
    EXPECT_EQ(RegAx(status), 0x011B);
    EXPECT_EQ(KeysInBuffer(), 2);
    Registers take = Call(IntKeyboard, 0x00);
    EXPECT_EQ(take.ah, 0x01);
    EXPECT_EQ(take.al, 0x1B);
    EXPECT_EQ(RegAx(Call(IntKeyboard, 0x00)), 0x1C0D);
    EXPECT_EQ(KeysInBuffer(), 0);
    // No key and no terminal to bring one: AX = 0 at once.
    take = Call(IntKeyboard, 0x00, 0x55);
    EXPECT_EQ(RegAx(take), 0);
}

int idleCalls;
int waitCalls;

TEST(PcKeyboard, HooksBringKeys) {
    ResetPc();
    idleCalls = waitCalls = 0;
    HostDisplayHooks hooks{};
    hooks.idle = [] {
        ++idleCalls;
        PushKey(0x3B00);
    };
    hooks.waitForKey = [] {
        ++waitCalls;
        PushKey(0x1E61);
    };
    SetHostDisplayHooks(&hooks);
    const Registers taken = Call(IntKeyboard, 0x00);
    EXPECT_EQ(waitCalls, 1);
    EXPECT_EQ(RegAx(taken), 0x1E61);
    // The status check takes the terminal's keys first.
    const Registers status = Call(IntKeyboard, 0x01);
    EXPECT_EQ(idleCalls, 1);
    EXPECT_FALSE(status.zeroFlag);
    EXPECT_EQ(RegAx(status), 0x3B00);
    SetHostDisplayHooks(nullptr);
}

TEST(PcMultitasker, HostAnswersAreSettable) {
    struct {
        const char* name;
        HostAnswers answers;
        uint8_t desqviewAl, dosMajor;
        uint16_t windowsAx, shadowEs;
        uint8_t releaseAl;
    } const cases[] = {
        {"plain DOS", PlainDosAnswers, 0xFF, 6, 0x160A, 0x1234, 0x80},
        {"DESQview", {0x02, 0xB900, 6, 22, 0x160A}, 0x02, 6, 0x160A, 0xB900, 0x80},
        {"OS/2", {0xFF, 0, 20, 30, 0x160A}, 0xFF, 20, 0x160A, 0x1234, 0x00},
        {"Windows", {0xFF, 0, 7, 10, 0x0000}, 0xFF, 7, 0x0000, 0x1234, 0x00},
    };
    for (const auto& c : cases) {
        ResetPc();
        PcHostAnswers() = c.answers;
        Registers dv{};
        SetAx(dv, 0x2B01);
        SetCx(dv, 0x4445);
        SetDx(dv, 0x5351);
        Interrupt(IntDos, dv);
        EXPECT_EQ(dv.al, c.desqviewAl) << c.name;
        const Registers version = Call(IntDos, 0x30);
        EXPECT_EQ(version.al, c.dosMajor) << c.name;
        EXPECT_EQ(version.ah, c.answers.dosMinor) << c.name;
        Registers windows{};
        SetAx(windows, 0x160A);
        Interrupt(IntMultiplex, windows);
        EXPECT_EQ(RegAx(windows), c.windowsAx) << c.name;
        Registers shadow{};
        shadow.ah = 0xFE;
        shadow.es = 0x1234;
        Interrupt(IntVideo, shadow);
        EXPECT_EQ(shadow.es, c.shadowEs) << c.name;
        Registers release{};
        SetAx(release, 0x1680);
        Interrupt(IntMultiplex, release);
        EXPECT_EQ(release.al, c.releaseAl) << c.name;
    }
    // A set-date call without DESQview's signature is just an invalid date.
    ResetPc();
    PcHostAnswers().desqviewAl = 0x02;
    Registers date{};
    SetAx(date, 0x2B01);
    Interrupt(IntDos, date);
    EXPECT_EQ(date.al, 0xFF);
}

TEST(PcMultitasker, EveryReleaseCallsIdle) {
    ResetPc();
    idleCalls = 0;
    HostDisplayHooks hooks{};
    hooks.idle = [] { ++idleCalls; };
    SetHostDisplayHooks(&hooks);
    Call(IntDosIdle, 0x00);
    Registers dv{};
    SetAx(dv, 0x1000);
    Interrupt(IntSystem, dv);
    Registers release{};
    SetAx(release, 0x1680);
    Interrupt(IntMultiplex, release);
    EXPECT_EQ(idleCalls, 3);
    SetHostDisplayHooks(nullptr);
}

TEST(PcInterruptLog, RecordsTheRegistersPassedIn) {
    ResetPc();
    Registers regs{};
    regs.ah = 0x03;
    regs.bh = 0;
    Interrupt(IntVideo, regs);  // returns CH/CL/DH/DL, the log keeps the inputs
    regs = {};
    SetAx(regs, 0x2B01);
    SetCx(regs, 0x4445);
    Interrupt(IntDos, regs);
    ASSERT_EQ(InterruptLogCount(), 2u);
    EXPECT_EQ(InterruptLogEntry(0).number, IntVideo);
    EXPECT_EQ(InterruptLogEntry(0).in.ah, 0x03);
    EXPECT_EQ(InterruptLogEntry(0).in.ch, 0);
    EXPECT_EQ(InterruptLogEntry(1).number, IntDos);
    EXPECT_EQ(RegCx(InterruptLogEntry(1).in), 0x4445);
    for (size_t i = 0; i < InterruptLogCapacity + 10; ++i) {
        Registers more{};
        more.ah = 0x99;
        Interrupt(IntVideo, more);
    }
    EXPECT_EQ(InterruptLogCount(), InterruptLogCapacity + 12);
    EXPECT_EQ(InterruptLogEntry(InterruptLogCapacity - 1).in.ah, 0x99);
    ClearInterruptLog();
    EXPECT_EQ(InterruptLogCount(), 0u);
}

}  // namespace
