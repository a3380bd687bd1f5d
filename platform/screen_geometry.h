// The emulated PC's text screen: the power-on 80 x 25 mode, two bytes a cell
// (the character, then its attribute), the cells row by row from the start of
// the video page. The BIOS, the console, the screen library, the terminal and
// the run display all size and address the screen by these.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t DefaultColumns = 80;
inline constexpr uint8_t DefaultRows = 25;
inline constexpr uint16_t CellBytes = 2;
inline constexpr uint16_t CellAttributeByte = 1;  // where the attribute lies in a cell
inline constexpr size_t ScreenRowBytes = size_t{CellBytes} * DefaultColumns;
inline constexpr size_t ScreenBytes = ScreenRowBytes * DefaultRows;

// The size in the screen library's coordinate type.
inline constexpr int8_t ScreenColumns = DefaultColumns;
inline constexpr int8_t ScreenRows = DefaultRows;

// The offset of the cell at row and column (from 0) of a page columns wide,
// from the page's start, in the 16 bits an offset of the video segment has.
constexpr uint16_t TextCellOffset(int columns, int row, int column) {
    return static_cast<uint16_t>(CellBytes * (columns * row + column));
}
