// The line-mode text console: coloured output at the console cursor, the cursor
// row, the screen clear, cursor moves and the auto-scroll switch. It writes into
// the emulated screen at the BIOS cursor and, in line mode, to the host.
#pragma once

#include <cstdint>

// Foreground colour 0-15; the background stays that of the cell under the
// cursor when the console was first used.
void ConsoleSetTextColour(uint8_t colour);
// Formatted text at the console cursor in the text colour: CR to column 1, LF
// one row down in the same column, BEL nothing, BS one column back; a full row
// goes on at the next. Below the bottom row the screen scrolls up (the new row
// blank in the text attribute); with auto-scroll off it does not, and the
// text goes on at the start of the bottom row.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint8_t ConsoleCursorRow();  // 1-based
// Every cell a blank in the text attribute; cursor to column 1, row 1.
void ConsoleClearScreen();
void ConsoleGotoXY(uint8_t column, uint8_t row);  // 1-based; off the screen: ignored
// Automatic scrolling at the bottom row; on at program start and after ResetPc.
void ConsoleSetAutoScroll(bool on);
