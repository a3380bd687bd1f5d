#include "platform/console.h"

#include <cstdarg>
#include <string>

#include "host/host_display.h"
#include "platform/pc.h"
#include "platform/platform_internal.h"

namespace {

inline constexpr uint8_t ForegroundMask = 0x0F;
inline constexpr uint8_t BackgroundMask = 0xF0;
inline constexpr char Bell = '\a';
inline constexpr char Backspace = '\b';
inline constexpr char Tab = '\t';
inline constexpr char LineFeed = '\n';
inline constexpr char CarriageReturn = '\r';
inline constexpr uint8_t TabStop = 8;

bool consoleStarted;
uint8_t textAttribute;
bool autoScroll = true;

uint8_t Columns() {
    return PeekByte(BiosDataSegment, BdaColumns);
}
uint8_t Rows() {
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
    textAttribute = DefaultAttribute;
    autoScroll = true;
}

void TeletypeWrite(const char* bytes, size_t length, TeletypeStyle style, uint8_t attribute,
                   bool scroll) {
    const uint8_t columns = Columns();
    const uint8_t rows = Rows();
    if (length == 0 || columns == 0 || rows == 0) {
        return;
    }
    const uint16_t segment = CurrentVideoSegment();
    const uint8_t bottom = static_cast<uint8_t>(rows - 1);
    int column = CursorColumn() < columns ? CursorColumn() : columns - 1;
    int row = CursorRow() < rows ? CursorRow() : bottom;
    // A line below the last: the screen scrolls up (the new row in the console
    // attribute, or for DOS output the attribute of the cell at the cursor), or
    // with scrolling off the bottom row is written again.
    auto newLine = [&]() {
        ++row;
        if (row <= bottom) {
            return;
        }
        row = bottom;
        if (scroll) {
            const uint8_t fill =
                style == TeletypeStyle::Conio
                    ? attribute
                    : PeekByte(segment, static_cast<uint16_t>(
                                            CellOffset(bottom, static_cast<uint8_t>(column)) +
                                            CellAttributeByte));
            ScrollVideoWindow(true, 1, fill, 0, 0, bottom, static_cast<uint8_t>(columns - 1));
        }
    };
    auto put = [&](char c) {
        const uint16_t offset = CellOffset(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
        PokeByte(segment, offset, static_cast<uint8_t>(c));
        if (style == TeletypeStyle::Conio) {
            PokeByte(segment, static_cast<uint16_t>(offset + CellAttributeByte), attribute);
        }
        if (++column >= columns) {
            column = 0;
            newLine();
        }
    };
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (c == CarriageReturn) {
            column = 0;
        } else if (c == LineFeed) {
            newLine();
        } else if (c == Bell) {
            // the PC beeps; nothing is shown
        } else if (c == Backspace) {
            column = column > 0 ? column - 1 : 0;
        } else if (c == Tab && style == TeletypeStyle::DosConsole) {
            do {
                put(' ');
            } while (column % TabStop != 0);
        } else {
            put(c);
        }
    }
    SetBiosCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    NotePlatformWork();
}

void ConsoleSetTextColour(uint8_t colour) {
    StartConsole();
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
    SetBiosCursor(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

void ConsoleSetAutoScroll(bool on) {
    autoScroll = on;
    CallDisplayHook(&HostDisplayHooks::autoScrollChanged, on);
}
