/*
 * Reads the text screen's state, finds where its cells lie in memory and adapts to the multitasker
 * around the program. Mode, size and cursor position are read from the BIOS data area on each
 * call, while changes go through the video interrupt. DetectMultitasker sets ActiveMultitasker,
 * which then steers CellAddress, by way of ShadowSegment, and ReleaseTimeSlice. StartScreen takes
 * the snapshot that RestoreVideoState goes back to, so it has to run first.
 */
#include "screen/video_state.h"

#include "platform/pc.h"
#include "platform/pc_functions.h"
#include "screen/cursor_keyboard.h"

VideoState ScreenState;
uint8_t DefaultAttr;
Multitasker ActiveMultitasker = MultitaskerNone;

uint8_t GetVideoMode() {
    return PeekByte(BiosDataSegment, BdaVideoMode);
}

void SetVideoMode(uint8_t mode) {
    Registers regs{};
    regs.ah = VideoSetMode;
    regs.al = mode;
    Interrupt(IntVideo, regs);
}

int8_t GetScreenColumns() {
    return static_cast<int8_t>(PeekByte(BiosDataSegment, BdaColumns));
}

int8_t GetScreenRows() {
    // The BIOS keeps the number of the last row: 24 means 25 rows. A stored 127 would wrap to
    // -128.
    return static_cast<int8_t>(PeekByte(BiosDataSegment, BdaRowsMinusOne) + 1);
}

uint16_t GetPageSize() {
    return PeekWord(BiosDataSegment, BdaPageSize);
}

int8_t GetCursorColumn() {
    return static_cast<int8_t>(PeekByte(BiosDataSegment, BdaCursorColumn) + 1);
}

int8_t GetCursorRow() {
    return static_cast<int8_t>(PeekByte(BiosDataSegment, BdaCursorRow) + 1);
}

int IsColourMode() {
    return GetVideoMode() != VideoModeMonoText ? 1 : 0;
}

FarAddress CellAddress(int8_t column, int8_t row) {
    uint16_t segment = IsColourMode() ? ColourVideoSegment : MonoVideoSegment;
    segment = ShadowSegment(segment);
    int width = GetScreenColumns();
    // 16-bit offset arithmetic on sign-extended operands.
    const uint16_t offset = TextCellOffset(width, row, column);
    return {segment, offset};
}

uint16_t ShadowSegment(uint16_t segment) {
    if (ActiveMultitasker != MultitaskerDESQview) {
        return segment;
    }
    // ES carries the plain segment in and the one to use out. Only the segment is taken from the
    // answer; cell offsets still count from 0.
    Registers regs{};
    regs.ah = VideoShadowBuffer;
    regs.al = 0;
    regs.es = segment;
    regs.di = 0;
    Interrupt(IntVideo, regs);
    return regs.es;
}

// The first match wins: DESQview, then OS/2, then Windows. Each later probe starts from cleared
// registers, so no answer carries over into the next call.
Multitasker DetectMultitasker() {
    Registers regs{};
    SetAx(regs, DosSetDate);
    // CX and DX hold check values in place of a date. DESQview recognises them; without it the
    // call comes back with the absent code in AL.
    SetCx(regs, DesqviewCheckCx);
    SetDx(regs, DesqviewCheckDx);
    Interrupt(IntDos, regs);
    if (regs.al != DesqviewAbsentAl) {
        ActiveMultitasker = MultitaskerDESQview;
        return ActiveMultitasker;
    }

    regs = Registers{};
    regs.ah = DosGetVersion;
    Interrupt(IntDos, regs);
    if (regs.al >= DosMajorOs2) {
        ActiveMultitasker = MultitaskerOS2;
        return ActiveMultitasker;
    }

    regs = Registers{};
    SetAx(regs, MultiplexWindowsVersion);
    Interrupt(IntMultiplex, regs);
    // The call answers with 0 in AX under Windows. If nothing answers, AX still holds the function
    // number, which isn't 0.
    ActiveMultitasker = RegAx(regs) == 0 ? MultitaskerWindows : MultitaskerNone;
    return ActiveMultitasker;
}

void ReleaseTimeSlice() {
    Registers regs{};
    switch (ActiveMultitasker) {
        case MultitaskerOS2:
        case MultitaskerWindows:  // INT 2Fh AX=1680h: release the time slice
            SetAx(regs, MultiplexReleaseSlice);
            Interrupt(IntMultiplex, regs);
            break;
        case MultitaskerDESQview:  // INT 15h AX=1000h: give up time
            SetAx(regs, SystemDesqviewPause);
            Interrupt(IntSystem, regs);
            break;
        default:  // INT 28h: DOS idle
            Interrupt(IntDosIdle, regs);
            break;
    }
}

void CaptureVideoState(VideoState& state) {
    state.cursorRow = GetCursorRow();
    state.cursorColumn = GetCursorColumn();
    // The cursor fields are 1-based and CellAddress counts from 0. They must be filled before
    // this, as the address is built from them.
    FarAddress cell = CellAddress(static_cast<int8_t>(state.cursorColumn - 1),
                                  static_cast<int8_t>(state.cursorRow - 1));
    state.attr = PeekByte(cell.segment, static_cast<uint16_t>(cell.offset + 1));
    state.mode = GetVideoMode();
    state.rows = GetScreenRows();
    state.columns = GetScreenColumns();

    Registers regs{};
    regs.ah = VideoReadCursor;
    regs.bh = VideoPageZero;
    Interrupt(IntVideo, regs);
    state.cursorStart = regs.ch;
    state.cursorEnd = regs.cl;
}

void SetDefaultAttr(uint8_t attr) {
    DefaultAttr = attr;
}

void StartScreen() {
    CaptureVideoState(ScreenState);
    SetDefaultAttr(ScreenState.attr);
    // Detection comes last, so on a first start the attribute above is read from the plain video
    // segment, not from a shadow buffer.
    DetectMultitasker();
}

void RestoreVideoState() {
    // Setting a mode clears the screen, so an unchanged mode is left alone. The cursor shape
    // follows because a mode set also resets it.
    if (GetVideoMode() != ScreenState.mode) {
        SetVideoMode(ScreenState.mode);
    }
    Registers regs{};
    regs.ah = VideoSetCursorShape;
    regs.ch = ScreenState.cursorStart;
    regs.cl = ScreenState.cursorEnd;
    Interrupt(IntVideo, regs);
}

void ResetScreenLibrary() {
    // After this the snapshot is all zeros, so StartScreen must run again before
    // RestoreVideoState.
    ScreenState = VideoState{};
    DefaultAttr = 0;
    ActiveMultitasker = MultitaskerNone;
    PollCount = 0;
}
