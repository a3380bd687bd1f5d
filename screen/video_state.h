// Video state and screen addressing: the BIOS data area readers, the cell
// address rule, the host multitasker and the library's start-up snapshot.
// Coordinates are 1-based signed 8-bit values (column x, row y); CellAddress
// alone takes them 0-based.
#pragma once

#include <cstddef>
#include <cstdint>

// A real-mode far address into conventional memory.
struct FarAddress {
    uint16_t segment;
    uint16_t offset;
};

// The snapshot CaptureVideoState takes, eight one-byte fields.
struct VideoState {
    uint8_t attr;         // attribute of the cell under the cursor
    uint8_t mode;         // BIOS video mode
    int8_t rows;          // as GetScreenRows gives it
    int8_t columns;       // as GetScreenColumns gives it
    int8_t cursorRow;     // 1-based
    int8_t cursorColumn;  // 1-based
    uint8_t cursorStart;  // start scan line (INT 10h function 03h, CH)
    uint8_t cursorEnd;    // end scan line (CL)
};
static_assert(sizeof(VideoState) == 8);
static_assert(offsetof(VideoState, attr) == 0);
static_assert(offsetof(VideoState, mode) == 1);
static_assert(offsetof(VideoState, rows) == 2);
static_assert(offsetof(VideoState, columns) == 3);
static_assert(offsetof(VideoState, cursorRow) == 4);
static_assert(offsetof(VideoState, cursorColumn) == 5);
static_assert(offsetof(VideoState, cursorStart) == 6);
static_assert(offsetof(VideoState, cursorEnd) == 7);

// The kind of host multitasker.
using Multitasker = uint16_t;
inline constexpr Multitasker MultitaskerNone = 0;      // plain DOS
inline constexpr Multitasker MultitaskerOS2 = 1;       // DOS session of OS/2
inline constexpr Multitasker MultitaskerWindows = 2;   // under Windows
inline constexpr Multitasker MultitaskerDESQview = 3;  // a DESQview window

// Library state, in static storage; zero at program start.
extern VideoState ScreenState;         // filled by StartScreen
extern uint8_t DefaultAttr;            // used by the clears that take no attribute
extern Multitasker ActiveMultitasker;  // changed only by DetectMultitasker

// BIOS data area readers; nothing is cached.
uint8_t GetVideoMode();
void SetVideoMode(uint8_t mode);
int8_t GetScreenColumns();
int8_t GetScreenRows();  // rows - 1 byte plus 1, wrapping in 8 bits
uint16_t GetPageSize();
int8_t GetCursorColumn();  // page 0, 1-based
int8_t GetCursorRow();     // page 0, 1-based
int IsColourMode();        // 1 unless mode 7

// The address of the cell at 0-based column and row, from the current mode and
// column count; page 0 from offset 0.
FarAddress CellAddress(int8_t column, int8_t row);
// The video segment to use: DESQview's shadow buffer when it runs, else segment.
uint16_t ShadowSegment(uint16_t segment);

Multitasker DetectMultitasker();
void ReleaseTimeSlice();

void CaptureVideoState(VideoState& state);
void SetDefaultAttr(uint8_t attr);
// Snapshot into ScreenState, DefaultAttr from it, then DetectMultitasker.
void StartScreen();
// Back to ScreenState's video mode (only if it changed) and cursor shape.
void RestoreVideoState();

// Returns every piece of library state (ScreenState, DefaultAttr,
// ActiveMultitasker, PollCount) to its program-start value; for tests.
void ResetScreenLibrary();
