/*
 * Keeps a text attribute and a scroll flag between calls, but reads the cursor position and screen
 * size afresh from the BIOS data area. Printing, colour changes, clearing and cursor moves first
 * run StartConsole, which seeds the attribute once from the cell under the cursor. Printed text
 * goes to the emulated screen, then to the host's line output with the same attribute.
 */
#include "platform/console.h"

#include <cstdarg>
#include <string>

#include "host/host_display.h"
#include "platform/pc.h"
#include "platform/platform_internal.h"

namespace {

inline constexpr uint8_t ForegroundMask = 0x0F;
inline constexpr uint8_t BackgroundMask = 0xF0;

bool consoleStarted;
uint8_t textAttribute;
bool autoScroll = true;

uint8_t Columns() {
    return PeekByte(BiosDataSegment, BdaColumns);
}
uint8_t Rows() {
    // The BIOS data area holds the index of the last row, so 24 there means 25 rows.
    return static_cast<uint8_t>(PeekByte(BiosDataSegment, BdaRowsMinusOne) + 1);
}
uint8_t CursorColumn() {
    return PeekByte(BiosDataSegment, BdaCursorColumn);
}
uint8_t CursorRow() {
    return PeekByte(BiosDataSegment, BdaCursorRow);
}

uint16_t CellOffset(uint8_t row, uint8_t column) {
    return TextCellOffset(Columns(), row, column);
}

// The console takes its attribute from the cell under the cursor the first
// time it is used, as a DOS console library does at program start.
void StartConsole() {
    if (consoleStarted) {
        return;
    }
    consoleStarted = true;
    textAttribute = PeekByte(
        CurrentVideoSegment(),
        static_cast<uint16_t>(CellOffset(CursorRow(), CursorColumn()) + CellAttributeByte));
}

}  // namespace

void ResetConsoleState() {
    consoleStarted = false;
    // StartConsole replaces this value from the screen before any output here uses it.
    textAttribute = DefaultAttribute;
    autoScroll = true;
}

void ConsoleSetTextColour(uint8_t colour) {
    StartConsole();
    // Keeps the high four bits and replaces the low four: attribute 17h with colour 0Eh gives 1Eh.
    textAttribute =
        static_cast<uint8_t>((textAttribute & BackgroundMask) | (colour & ForegroundMask));
}

void ConsolePrintf(const char* format, ...) {
    StartConsole();
    std::string text;
    va_list arguments;
    va_start(arguments, format);
    FormatText(text, format, arguments);
    va_end(arguments);
    TeletypeWrite(text.data(), text.size(), TeletypeStyle::Conio, textAttribute, autoScroll);
    HostLineOutput(LineChannel::Console, text.data(), text.size(), textAttribute);
}

uint8_t ConsoleCursorRow() {
    return static_cast<uint8_t>(CursorRow() + 1);
}

void ConsoleClearScreen() {
    StartConsole();
    const uint16_t segment = CurrentVideoSegment();
    FillVideoCells(segment, 0, static_cast<size_t>(Columns()) * Rows(), textAttribute);
    SetBiosCursor(0, 0);
    NotePlatformWork();
    CallDisplayHook(&HostDisplayHooks::screenCleared);
}

void ConsoleGotoXY(uint8_t column, uint8_t row) {
    StartConsole();
    if (column < 1 || row < 1 || column > Columns() || row > Rows()) {
        return;  // outside the screen: the cursor stays
    }
    // SetBiosCursor takes the row first and counts from 0: column 80, row 25 becomes (24, 79).
    SetBiosCursor(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

void ConsoleSetAutoScroll(bool on) {
    autoScroll = on;
    CallDisplayHook(&HostDisplayHooks::autoScrollChanged, on);
}
