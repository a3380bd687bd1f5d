// Shared between the platform's own files only: nothing above platform/
// includes this. The emulated PC's video helpers, the activity note that paces
// the time-slice release, and (from host/) the host output of line-mode text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host_output.h"

// Something the program did since the last time-slice release (stream I/O,
// console output, a change of video memory): the next release only yields the
// CPU instead of sleeping.
void NotePlatformWork();

// Scroll the window (top, left)-(bottom, right) of the active page up or down
// by lines, as INT 10h 06h / 07h do: 0 lines, or as many as the window is high,
// blanks the window; the vacated rows get blanks in fillAttribute. The window
// is clipped to the screen.
void ScrollVideoWindow(bool up, uint8_t lines, uint8_t fillAttribute, uint8_t top, uint8_t left,
                       uint8_t bottom, uint8_t right);
// Blank cells (20h) in attribute, from offset on in segment.
void FillVideoCells(uint16_t segment, uint16_t offset, size_t cells, uint8_t attribute);
// The page 0 cursor in the BIOS data area, as INT 10h 02h sets it.
void SetBiosCursor(uint8_t row, uint8_t column);

// Text output at the BIOS cursor, moving it. DosConsole is DOS CON output: the
// cell attribute stays, tabs go to the next multiple of 8, the screen always
// scrolls. Conio is the console layer: each cell gets attribute, and at the
// bottom the screen scrolls only when scroll is set (otherwise the bottom row
// is written over from its start).
enum class TeletypeStyle { DosConsole, Conio };
void TeletypeWrite(const char* bytes, size_t length, TeletypeStyle style, uint8_t attribute,
                   bool scroll);

// printf into text, whatever its length.
void FormatText(std::string& text, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));


// The console layer's state back to program start (ResetPc calls it).
void ResetConsoleState();
