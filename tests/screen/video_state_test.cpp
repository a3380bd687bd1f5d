#include "screen/video_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"
#include "screen/cells.h"
#include "screen/cursor_keyboard.h"
#include "tests/screen/screen_fixture.h"

namespace {

using VideoStateTest = ScreenTest;

inline constexpr uint8_t FunctionSetMode = 0x00;
inline constexpr uint8_t FunctionSetCursorShape = 0x01;
inline constexpr uint8_t FunctionShadowBuffer = 0xFE;
inline constexpr uint16_t TestShadowSegment = 0x2000;

TEST_F(VideoStateTest, CellAddressFollowsModeAndWidth) {
    struct Case {
        const char* name;
        uint8_t mode;
        uint8_t columns;
        int8_t column;  // 0-based
        int8_t row;
        uint16_t segment;
        uint16_t offset;
    };
    const Case cases[] = {
        {"top left", 0x03, 80, 0, 0, 0xB800, 0},
        {"bottom right of 80x25", 0x03, 80, 79, 24, 0xB800, 3998},
        {"second row", 0x03, 80, 0, 1, 0xB800, 160},
        {"40 columns", 0x01, 40, 0, 1, 0xB800, 80},
        {"mode 7", 0x07, 80, 79, 24, 0xB000, 3998},
        {"graphics mode", 0x13, 40, 1, 0, 0xB800, 2},
        {"negative column wraps in 16 bits", 0x03, 80, -1, 0, 0xB800, 0xFFFE},
    };
    for (const Case& c : cases) {
        PokeByte(BiosDataSegment, BdaVideoMode, c.mode);
        PokeByte(BiosDataSegment, BdaColumns, c.columns);
        FarAddress address = CellAddress(c.column, c.row);
        EXPECT_EQ(address.segment, c.segment) << "case " << c.name;
        EXPECT_EQ(address.offset, c.offset) << "case " << c.name;
    }
}

TEST_F(VideoStateTest, ReadersTakeTheBiosDataAreaOfPageZero) {
    PokeByte(BiosDataSegment, BdaVideoMode, 0x07);
    PokeWord(BiosDataSegment, BdaColumns, 0x0150);  // only the low byte counts
    PokeWord(BiosDataSegment, BdaPageSize, 0x2000);
    PokeByte(BiosDataSegment, BdaCursorColumn, 9);
    PokeByte(BiosDataSegment, BdaCursorRow, 4);
    PokeByte(BiosDataSegment, BdaActivePage, 1);
    PokeByte(BiosDataSegment, BdaCursorColumn + 2, 33);  // page 1 cursor
    PokeByte(BiosDataSegment, BdaCursorRow + 2, 11);

    EXPECT_EQ(GetVideoMode(), 0x07);
    EXPECT_EQ(IsColourMode(), 0);
    EXPECT_EQ(GetScreenColumns(), 0x50);
    EXPECT_EQ(GetPageSize(), 0x2000);
    EXPECT_EQ(GetCursorColumn(), 10);
    EXPECT_EQ(GetCursorRow(), 5);
    EXPECT_EQ(CellAddress(0, 0).offset, 0) << "the active page is ignored";

    PokeByte(BiosDataSegment, BdaVideoMode, 0x03);
    EXPECT_EQ(IsColourMode(), 1);
}

TEST_F(VideoStateTest, ScreenRowsWrapInEightBits) {
    struct Case {
        uint8_t rowsMinusOne;
        int8_t rows;
    };
    const Case cases[] = {{0, 1}, {24, 25}, {0x7F, -128}, {0xFF, 0}};
    for (const Case& c : cases) {
        PokeByte(BiosDataSegment, BdaRowsMinusOne, c.rowsMinusOne);
        EXPECT_EQ(GetScreenRows(), c.rows) << "case " << int{c.rowsMinusOne};
    }
}

TEST_F(VideoStateTest, DetectionAsksInOrderAndStopsAtTheFirstAnswer) {
    const CallSeen desqviewCheck = {IntDos, 0x2B01};
    const CallSeen dosVersion = {IntDos, 0x3000};
    const CallSeen windowsCheck = {IntMultiplex, 0x160A};
    struct Case {
        const char* name;
        uint8_t desqviewAl;
        uint8_t dosMajor;
        uint16_t windowsAx;
        Multitasker expected;
        std::vector<CallSeen> calls;
    };
    const Case cases[] = {
        {"plain DOS", 0xFF, 6, 0x160A, MultitaskerNone, {desqviewCheck, dosVersion, windowsCheck}},
        {"DESQview wins over all", 0x02, 20, 0, MultitaskerDESQview, {desqviewCheck}},
        {"DOS 10 is OS/2", 0xFF, 10, 0, MultitaskerOS2, {desqviewCheck, dosVersion}},
        {"DOS 9 is not OS/2",
         0xFF,
         9,
         0x160A,
         MultitaskerNone,
         {desqviewCheck, dosVersion, windowsCheck}},
        {"Windows", 0xFF, 7, 0, MultitaskerWindows, {desqviewCheck, dosVersion, windowsCheck}},
    };
    for (const Case& c : cases) {
        ResetPlatform();
        ResetScreenLibrary();
        PcHostAnswers().desqviewAl = c.desqviewAl;
        PcHostAnswers().dosMajor = c.dosMajor;
        PcHostAnswers().windowsAx = c.windowsAx;
        EXPECT_EQ(DetectMultitasker(), c.expected) << "case " << c.name;
        EXPECT_EQ(ActiveMultitasker, c.expected) << "case " << c.name;
        EXPECT_EQ(CallsSeen(), c.calls) << "case " << c.name;
        ASSERT_GE(InterruptLogCount(), 1u);
        EXPECT_EQ(RegCx(InterruptLogEntry(0).in), 0x4445) << "case " << c.name;
        EXPECT_EQ(RegDx(InterruptLogEntry(0).in), 0x5351) << "case " << c.name;
    }
}

TEST_F(VideoStateTest, TimeSliceReleaseByMultitasker) {
    struct Case {
        const char* name;
        Multitasker kind;
        CallSeen call;
    };
    const Case cases[] = {
        {"none", MultitaskerNone, {IntDosIdle, 0}},
        {"OS/2", MultitaskerOS2, {IntMultiplex, 0x1680}},
        {"Windows", MultitaskerWindows, {IntMultiplex, 0x1680}},
        {"DESQview", MultitaskerDESQview, {IntSystem, 0x1000}},
    };
    for (const Case& c : cases) {
        ClearInterruptLog();
        ActiveMultitasker = c.kind;
        ReleaseTimeSlice();
        EXPECT_EQ(CallsSeen(), std::vector<CallSeen>{c.call}) << "case " << c.name;
    }
}

TEST_F(VideoStateTest, ShadowSegmentIsAskedOnEveryCellAccessUnderDesqview) {
    PcHostAnswers().desqviewAl = 0x02;
    PcHostAnswers().shadowSegment = TestShadowSegment;
    ASSERT_EQ(DetectMultitasker(), MultitaskerDESQview);

    ClearInterruptLog();
    PutCell(2, 1, 0x1E, 'Q');
    EXPECT_EQ(GetCellChar(2, 1), 'Q');
    std::vector<Registers> calls = CallsOf(IntVideo, FunctionShadowBuffer);
    ASSERT_EQ(calls.size(), 2u);
    for (const Registers& regs : calls) {
        EXPECT_EQ(regs.al, 0);
        EXPECT_EQ(regs.es, ColourVideoSegment);
        EXPECT_EQ(regs.di, 0);
    }
    EXPECT_EQ(PeekByte(TestShadowSegment, 2), 'Q');
    EXPECT_EQ(PeekByte(TestShadowSegment, 3), 0x1E);
    EXPECT_EQ(VideoChar(2, 1), BlankCharacter) << "the adapter's memory is not written";

    PokeByte(BiosDataSegment, BdaVideoMode, VideoModeMonoText);
    ClearInterruptLog();
    PutCellChar(1, 1, 'M');
    calls = CallsOf(IntVideo, FunctionShadowBuffer);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].es, MonoVideoSegment);
}

TEST_F(VideoStateTest, NoShadowCallWithoutDesqview) {
    PutCell(1, 1, 0x07, 'A');
    EXPECT_TRUE(CallsOf(IntVideo, FunctionShadowBuffer).empty());
    EXPECT_EQ(VideoChar(1, 1), 'A');
}

TEST_F(VideoStateTest, CaptureVideoStateFillsEveryField) {
    PokeByte(BiosDataSegment, BdaCursorColumn, 4);
    PokeByte(BiosDataSegment, BdaCursorRow, 2);
    PokeByte(ColourVideoSegment, static_cast<uint16_t>(TestCellOffset(5, 3) + 1), 0x4E);
    PokeByte(BiosDataSegment, BdaRowsMinusOne, 49);
    Registers shape{};
    shape.ah = FunctionSetCursorShape;
    shape.ch = 2;
    shape.cl = 9;
    Interrupt(IntVideo, shape);

    VideoState state{};
    CaptureVideoState(state);
    EXPECT_EQ(state.attr, 0x4E);
    EXPECT_EQ(state.mode, VideoModeColourText);
    EXPECT_EQ(state.rows, 50);
    EXPECT_EQ(state.columns, 80);
    EXPECT_EQ(state.cursorRow, 3);
    EXPECT_EQ(state.cursorColumn, 5);
    EXPECT_EQ(state.cursorStart, 2);
    EXPECT_EQ(state.cursorEnd, 9);
}

TEST_F(VideoStateTest, StartScreenSnapshotsBeforeDetectingDesqview) {
    PcHostAnswers().desqviewAl = 0x02;
    PcHostAnswers().shadowSegment = TestShadowSegment;
    PokeByte(ColourVideoSegment, 1, 0x5A);
    PokeByte(TestShadowSegment, 1, 0x33);

    StartScreen();
    EXPECT_EQ(ScreenState.attr, 0x5A) << "read from the adapter's own memory";
    EXPECT_EQ(DefaultAttr, 0x5A);
    EXPECT_EQ(ActiveMultitasker, MultitaskerDESQview);
    EXPECT_TRUE(CallsOf(IntVideo, FunctionShadowBuffer).empty());
    EXPECT_EQ(ScreenState.cursorStart, DefaultCursorStart);
    EXPECT_EQ(ScreenState.cursorEnd, DefaultCursorEnd);
}

TEST_F(VideoStateTest, RestoreVideoStateSetsTheModeOnlyWhenChanged) {
    struct Case {
        const char* name;
        uint8_t modeNow;
        size_t modeCalls;
    };
    const Case cases[] = {{"unchanged", VideoModeColourText, 0}, {"changed", 0x01, 1}};
    for (const Case& c : cases) {
        ResetPlatform();
        ResetScreenLibrary();
        StartScreen();
        ScreenState.cursorStart = 3;
        ScreenState.cursorEnd = 4;
        PokeByte(BiosDataSegment, BdaVideoMode, c.modeNow);
        ClearInterruptLog();

        RestoreVideoState();
        std::vector<Registers> modeCalls = CallsOf(IntVideo, FunctionSetMode);
        ASSERT_EQ(modeCalls.size(), c.modeCalls) << "case " << c.name;
        if (!modeCalls.empty()) {
            EXPECT_EQ(modeCalls[0].al, VideoModeColourText) << "case " << c.name;
        }
        std::vector<Registers> shapeCalls = CallsOf(IntVideo, FunctionSetCursorShape);
        ASSERT_EQ(shapeCalls.size(), 1u) << "case " << c.name;
        EXPECT_EQ(shapeCalls[0].ch, 3) << "case " << c.name;
        EXPECT_EQ(shapeCalls[0].cl, 4) << "case " << c.name;
        EXPECT_EQ(InterruptLogCount(), c.modeCalls + 1) << "case " << c.name;
    }
}

TEST_F(VideoStateTest, ResetReturnsTheProgramStartState) {
    DefaultAttr = 0x1F;
    ActiveMultitasker = MultitaskerWindows;
    ScreenState.mode = 7;
    PollCount = 1234;
    ResetScreenLibrary();
    EXPECT_EQ(DefaultAttr, 0);
    EXPECT_EQ(ActiveMultitasker, MultitaskerNone);
    EXPECT_EQ(ScreenState.mode, 0);
    EXPECT_EQ(PollCount, 0);
}

}  // namespace
