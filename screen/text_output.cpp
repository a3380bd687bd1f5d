/*
 * Formats text and draws clears, fills, lines and frames on top of the cell operations. A print
 * formats into a stack buffer, works out a start column if it centres, and passes the result to
 * PutText, which keeps the attributes on screen, or to PutTextAttr, which sets them. The screen
 * and row operations ask for the current size or cursor column on each call and pass on a
 * rectangle. Of all these, only ClearScreenDefault moves the cursor.
 */
#include "screen/text_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "screen/cells.h"
#include "screen/cursor_keyboard.h"
#include "screen/video_state.h"

namespace {

// Wrapping the array in a struct keeps its size when it is passed by reference, so sizeof in
// Format yields 512 and not the size of a pointer.
struct PrintBuffer {
    char text[PrintBufferSize];
};

// Declared apart from its definition because GCC doesn't accept the attribute between a
// definition's parameters and its body. The 0 says that the arguments come as a va_list, so only
// the format string is checked.
void Format(PrintBuffer& buffer, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
void Format(PrintBuffer& buffer, const char* format, va_list args) {
    // Cuts the text to the buffer and ends it with a zero, which strlen and the PutText functions
    // need to find its end.
    std::vsnprintf(buffer.text, sizeof buffer.text, format, args);
}

inline constexpr int FirstColumn = 1;

// W / 2 - L / 2: the width halved toward zero, the length rounded down. A text
// as wide as the screen or wider starts in column 1.
int8_t CentredColumn(const char* text) {
    // On 80 columns a text of 5 starts at 40 - 2 = 38 and one of 10 at 35; one of 80 would give 0
    // and is raised to 1.
    int half = GetScreenColumns() / 2 - static_cast<int>(std::strlen(text) / 2);
    return static_cast<int8_t>(half < FirstColumn ? FirstColumn : half);
}

// x1 + (span - L) / 2 when the text is narrower than the span, else x1.
int8_t ColumnBetween(int8_t x1, int8_t x2, const char* text) {
    auto length = static_cast<int>(std::strlen(text));
    auto span = static_cast<int8_t>(x2 - x1 + 1);
    // Reversed columns end here too: 10 and 5 give a span of -4, which no length is below.
    if (length >= span) {
        return x1;
    }
    auto spare = static_cast<int16_t>(x2 - x1 + 1 - length);
    // Columns 10 to 20 and a text of 4 leave 7 spare cells, so it starts at 13 with 3 cells free
    // on the left and 4 on the right.
    return static_cast<int8_t>(x1 + (spare >> 1));  // halved rounding down
}

uint8_t Glyph(const BoxStyle& style, int index) {
    // Where char is signed, a glyph such as 0xDA is negative; the cast gives back the byte 218.
    return static_cast<uint8_t>(style.glyphs[index]);
}

int8_t Next(int8_t coordinate) {
    return static_cast<int8_t>(coordinate + 1);
}
int8_t Previous(int8_t coordinate) {
    return static_cast<int8_t>(coordinate - 1);
}

}  // namespace

void PrintAt(int8_t x, int8_t y, const char* format, ...) {
    PrintBuffer buffer;
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    PutText(x, y, buffer.text);
}

void PrintCentred(int8_t y, const char* format, ...) {
    PrintBuffer buffer;
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    // The column depends on the length of the finished text, so formatting has to come first.
    PutText(CentredColumn(buffer.text), y, buffer.text);
}

void PrintBetween(int8_t x1, int8_t x2, int8_t y, const char* format, ...) {
    PrintBuffer buffer;
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    PutText(ColumnBetween(x1, x2, buffer.text), y, buffer.text);
}

void PrintAtAttr(int8_t x, int8_t y, uint8_t attr, const char* format, ...) {
    PrintBuffer buffer;
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    PutTextAttr(x, y, attr, buffer.text);
}

void PrintCentredAttr(int8_t y, uint8_t attr, const char* format, ...) {
    PrintBuffer buffer;
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    PutTextAttr(CentredColumn(buffer.text), y, attr, buffer.text);
}

void PrintBetweenAttr(int8_t x1, int8_t x2, int8_t y, uint8_t attr, const char* format, ...) {
    PrintBuffer buffer;
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    PutTextAttr(ColumnBetween(x1, x2, buffer.text), y, attr, buffer.text);
}

void ClearScreen(uint8_t attr) {
    ClearRect(1, 1, GetScreenColumns(), GetScreenRows(), attr);
}
void ClearRow(int8_t row, uint8_t attr) {
    ClearRect(1, row, GetScreenColumns(), row, attr);
}
void ClearRowFromCursor(int8_t row, uint8_t attr) {
    // Only the column comes from the cursor. The row is the caller's and may be another than the
    // cursor's.
    ClearRect(GetCursorColumn(), row, GetScreenColumns(), row, attr);
}

// The paint group changes attributes and keeps the characters; the blank and fill groups below do
// the reverse.
void PaintScreen(uint8_t attr) {
    PaintRect(1, 1, GetScreenColumns(), GetScreenRows(), attr);
}
void PaintRow(int8_t row, uint8_t attr) {
    PaintRect(1, row, GetScreenColumns(), row, attr);
}
void PaintRowFromCursor(int8_t row, uint8_t attr) {
    PaintRect(GetCursorColumn(), row, GetScreenColumns(), row, attr);
}

void BlankScreen() {
    BlankRect(1, 1, GetScreenColumns(), GetScreenRows());
}
void BlankRow(int8_t row) {
    BlankRect(1, row, GetScreenColumns(), row);
}
void BlankRowFromCursor(int8_t row) {
    BlankRect(GetCursorColumn(), row, GetScreenColumns(), row);
}

void FillScreenChar(uint8_t character) {
    FillRectChar(1, 1, GetScreenColumns(), GetScreenRows(), character);
}
void FillRowChar(int8_t row, uint8_t character) {
    FillRectChar(1, row, GetScreenColumns(), row, character);
}
void FillRowFromCursorChar(int8_t row, uint8_t character) {
    FillRectChar(GetCursorColumn(), row, GetScreenColumns(), row, character);
}

void ClearScreenDefault() {
    // DefaultAttr is 0, black on black, until StartScreen or SetDefaultAttr has set it.
    ClearScreen(DefaultAttr);
    SetCursorPos(1, 1);
}

void ClearToEndOfLine() {
    ClearRowFromCursor(GetCursorRow(), DefaultAttr);
}

void HorizontalLine(int8_t x1, int8_t x2, int8_t y, uint8_t attr, uint8_t character) {
    if (x1 > x2) {
        return;
    }
    // The end is tested between drawing and stepping. A condition of x <= x2 would hold for every
    // int8_t when x2 is 127, and the loop would not end.
    for (int8_t x = x1;; x = Next(x)) {
        PutCell(x, y, attr, character);
        if (x == x2) {
            break;
        }
    }
}

void VerticalLine(int8_t y1, int8_t y2, int8_t x, uint8_t attr, uint8_t character) {
    if (y1 > y2) {
        return;
    }
    for (int8_t y = y1;; y = Next(y)) {
        PutCell(x, y, attr, character);
        if (y == y2) {
            break;
        }
    }
}

// Corners are put singly and the sides run between them: a box from (1, 1) to (80, 25) has
// horizontals in columns 2 to 79 and verticals in rows 2 to 24. In a box two columns wide the
// horizontal range is reversed, so HorizontalLine draws nothing.
void DrawBox(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t attr, const BoxStyle& style) {
    PutCell(x1, y1, attr, Glyph(style, BoxTopLeft));
    HorizontalLine(Next(x1), Previous(x2), y1, attr, Glyph(style, BoxHorizontal));
    PutCell(x2, y1, attr, Glyph(style, BoxTopRight));
    VerticalLine(Next(y1), Previous(y2), x1, attr, Glyph(style, BoxVertical));
    VerticalLine(Next(y1), Previous(y2), x2, attr, Glyph(style, BoxVertical));
    PutCell(x1, y2, attr, Glyph(style, BoxBottomLeft));
    HorizontalLine(Next(x1), Previous(x2), y2, attr, Glyph(style, BoxHorizontal));
    PutCell(x2, y2, attr, Glyph(style, BoxBottomRight));
}
