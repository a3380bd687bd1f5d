// Cell and region operations: direct reads and writes of screen cells in video
// memory. x is the column, y the row, both 1-based; a rectangle x1, y1, x2, y2
// is inclusive and visited row by row, left to right. Nothing is clipped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen_geometry.h"  // CellBytes: a cell's character, then its attribute

inline constexpr uint8_t CellBlank = 0x20;

uint8_t GetCellChar(int8_t x, int8_t y);
uint8_t GetCellAttr(int8_t x, int8_t y);
void GetCell(int8_t x, int8_t y, uint8_t& attr, uint8_t& character);
void PutCellChar(int8_t x, int8_t y, uint8_t character);
void PutCellAttr(int8_t x, int8_t y, uint8_t attr);
void PutCell(int8_t x, int8_t y, uint8_t attr, uint8_t character);  // attribute first
// Consecutive cells from (x, y) on; past the last column the text goes on in
// column 1 of the next row.
void PutText(int8_t x, int8_t y, const char* text);
void PutTextAttr(int8_t x, int8_t y, uint8_t attr, const char* text);

void ClearRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t attr);
void PaintRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t attr);
void BlankRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2);
void FillRectChar(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t character);
// A buffer of 2 x width x height bytes, one character/attribute entry per cell.
void SaveRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t* buffer);
void RestoreRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2, const uint8_t* buffer);

// A cell buffer on the heap for right x bottom cells.
struct ScreenSave {
    uint8_t* cells;  // null when the object holds no buffer
    int8_t right;    // width reserved; the right column at store and restore
    int8_t bottom;   // height reserved; the bottom row at store and restore
};

void ScreenSaveInit(ScreenSave& ss);
int ScreenSaveAlloc(ScreenSave& ss, int8_t right, int8_t bottom);  // 1 on success
int ScreenSaveFree(ScreenSave& ss);                                // 1 if a buffer was released
// The rectangle (x, y) to (right, bottom); 0 when the object holds no buffer.
int ScreenSaveStore(ScreenSave& ss, int8_t x, int8_t y);
int ScreenSaveRestore(const ScreenSave& ss, int8_t x, int8_t y);
