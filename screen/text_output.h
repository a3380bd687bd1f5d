// Text output, clears and frames on top of the cell operations. The prints
// format into a 512-byte stack buffer (longer output is cut to 511 characters)
// and write consecutive cells without clipping or moving the cursor.
#pragma once

#include <cstdint>

inline constexpr int PrintBufferSize = 512;

void PrintAt(int8_t x, int8_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Centred on the screen width.
void PrintCentred(int8_t y, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Centred between columns x1 and x2; a text as wide as the span starts at x1.
void PrintBetween(int8_t x1, int8_t x2, int8_t y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void PrintAtAttr(int8_t x, int8_t y, uint8_t attr, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void PrintCentredAttr(int8_t y, uint8_t attr, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void PrintBetweenAttr(int8_t x1, int8_t x2, int8_t y, uint8_t attr, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Clears over the screen (1, 1, W, H), a row, or a row from the cursor column on.
void ClearScreen(uint8_t attr);
void ClearRow(int8_t row, uint8_t attr);
void ClearRowFromCursor(int8_t row, uint8_t attr);
void PaintScreen(uint8_t attr);
void PaintRow(int8_t row, uint8_t attr);
void PaintRowFromCursor(int8_t row, uint8_t attr);
void BlankScreen();
void BlankRow(int8_t row);
void BlankRowFromCursor(int8_t row);
void FillScreenChar(uint8_t character);
void FillRowChar(int8_t row, uint8_t character);
void FillRowFromCursorChar(int8_t row, uint8_t character);
// ClearScreen in DefaultAttr, then the cursor home.
void ClearScreenDefault();
// ClearRowFromCursor on the cursor's row in DefaultAttr.
void ClearToEndOfLine();

// The six characters of a frame, as a zero-terminated string.
struct BoxStyle {
    char glyphs[7];
};
inline constexpr int BoxTopLeft = 0;
inline constexpr int BoxHorizontal = 1;
inline constexpr int BoxTopRight = 2;
inline constexpr int BoxVertical = 3;
inline constexpr int BoxBottomLeft = 4;
inline constexpr int BoxBottomRight = 5;

// Code page 437 box-drawing characters.
inline constexpr BoxStyle BoxBlank = {"      "};
inline constexpr BoxStyle BoxSingle = {"\xDA\xC4\xBF\xB3\xC0\xD9"};
inline constexpr BoxStyle BoxDouble = {"\xC9\xCD\xBB\xBA\xC8\xBC"};

// Inclusive ranges; a start past its end draws nothing.
void HorizontalLine(int8_t x1, int8_t x2, int8_t y, uint8_t attr, uint8_t character);
void VerticalLine(int8_t y1, int8_t y2, int8_t x, uint8_t attr, uint8_t character);
// The frame only; the inside stays as it was.
void DrawBox(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t attr, const BoxStyle& style);
