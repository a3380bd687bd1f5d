// The line-mode text console: coloured output at the console cursor, the cursor
// row, the screen clear, cursor moves and the auto-scroll switch. It writes into
// the emulated screen at the BIOS cursor and, in line mode, to the host.
#pragma once

#include <cstdint>

// Foreground colour 0-15; the background stays that of the cell under the
// cursor when the console was first used.
void ConsoleSetTextColour(uint8_t colour);
// Formatted text at the console cursor in the text colour (CR and LF act as on DOS).
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint8_t ConsoleCursorRow();  // 1-based
// Every cell a blank in the text attribute; cursor to column 1, row 1.
void ConsoleClearScreen();
void ConsoleGotoXY(uint8_t column, uint8_t row);  // 1-based
// Automatic scrolling at the bottom row; on at program start.
void ConsoleSetAutoScroll(bool on);
