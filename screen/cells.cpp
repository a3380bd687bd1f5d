/*
 * Reads and writes single text cells, runs of text and rectangles directly in video memory.
 * Positions come in 1-based and become far addresses through CellAddress, which looks up the video
 * mode and width again on each call, so no state about the screen is kept here. The rectangle
 * operations hand a small per-cell action to one shared loop. A ScreenSave adds a heap buffer to
 * this and goes through init, allocation, store, restore and free in that order.
 */
#include "screen/cells.h"

#include <cstdlib>

#include "platform/pc.h"
#include "screen/video_state.h"

namespace {

// How many cells PutTextAttr writes to video memory in one block.
constexpr size_t TextBlockCells = 128;

// The 0-based form of a 1-based coordinate, in 8-bit arithmetic.
int8_t ZeroBased(int8_t coordinate) {
    return static_cast<int8_t>(coordinate - 1);
}

FarAddress AddressOf(int8_t x, int8_t y) {
    return CellAddress(ZeroBased(x), ZeroBased(y));
}

uint16_t AttrOffset(FarAddress cell) {
    return static_cast<uint16_t>(cell.offset + CellAttributeByte);
}

// Visits the rectangle's cells in order with signed 8-bit counters. The loop
// ends on reaching the bound, so a bound of 127 ends too.
template <typename Visit>
void ForEachCell(int8_t x1, int8_t y1, int8_t x2, int8_t y2, Visit visit) {
    // An empty range has to be dropped before the loops, because they test the bound only after a
    // visit: x1 = 5 with x2 = 3 would run up to 127, wrap to -128 and go on until it met 3.
    if (x1 > x2 || y1 > y2) {
        return;
    }
    for (int8_t y = y1;; y = static_cast<int8_t>(y + 1)) {
        for (int8_t x = x1;; x = static_cast<int8_t>(x + 1)) {
            visit(x, y);
            if (x == x2) {
                break;
            }
        }
        if (y == y2) {
            break;
        }
    }
}

}  // namespace

uint8_t GetCellChar(int8_t x, int8_t y) {
    FarAddress cell = AddressOf(x, y);
    return PeekByte(cell.segment, cell.offset);
}

uint8_t GetCellAttr(int8_t x, int8_t y) {
    FarAddress cell = AddressOf(x, y);
    return PeekByte(cell.segment, AttrOffset(cell));
}

void GetCell(int8_t x, int8_t y, uint8_t& attr, uint8_t& character) {
    FarAddress cell = AddressOf(x, y);
    character = PeekByte(cell.segment, cell.offset);
    attr = PeekByte(cell.segment, AttrOffset(cell));
}

void PutCellChar(int8_t x, int8_t y, uint8_t character) {
    FarAddress cell = AddressOf(x, y);
    PokeByte(cell.segment, cell.offset, character);
}

void PutCellAttr(int8_t x, int8_t y, uint8_t attr) {
    FarAddress cell = AddressOf(x, y);
    PokeByte(cell.segment, AttrOffset(cell), attr);
}

void PutCell(int8_t x, int8_t y, uint8_t attr, uint8_t character) {
    FarAddress cell = AddressOf(x, y);
    PokeByte(cell.segment, cell.offset, character);
    PokeByte(cell.segment, AttrOffset(cell), attr);
}

// Steps over the attribute bytes, so the text takes on the colours already on the screen. The
// address is worked out once and then advanced, with no further look at the mode or width.
void PutText(int8_t x, int8_t y, const char* text) {
    FarAddress cell = AddressOf(x, y);
    for (const char* p = text; *p != '\0'; ++p) {
        PokeByte(cell.segment, cell.offset, static_cast<uint8_t>(*p));
        cell.offset = static_cast<uint16_t>(cell.offset + CellBytes);
    }
}

void PutTextAttr(int8_t x, int8_t y, uint8_t attr, const char* text) {
    FarAddress cell = AddressOf(x, y);
    // The cells (character, attribute) go to video memory a block at a time.
    uint8_t cells[TextBlockCells * CellBytes];
    for (const char* p = text; *p != '\0';) {
        size_t length = 0;
        // The block holds an even number of bytes, so a free first byte means the attribute fits
        // as well. A text of 300 characters goes out as 128, 128 and 44 cells.
        for (; *p != '\0' && length < sizeof cells; ++p) {
            cells[length++] = static_cast<uint8_t>(*p);
            cells[length++] = attr;
        }
        PokeBytes(cell.segment, cell.offset, cells, length);
        cell.offset = static_cast<uint16_t>(cell.offset + length);
    }
}

void ClearRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t attr) {
    // Each cell goes through PutCell and so through CellAddress again; under DESQview that costs a
    // video interrupt per cell.
    ForEachCell(x1, y1, x2, y2, [attr](int8_t x, int8_t y) { PutCell(x, y, attr, CellBlank); });
}

void PaintRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t attr) {
    ForEachCell(x1, y1, x2, y2, [attr](int8_t x, int8_t y) { PutCellAttr(x, y, attr); });
}

void BlankRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2) {
    ForEachCell(x1, y1, x2, y2, [](int8_t x, int8_t y) { PutCellChar(x, y, CellBlank); });
}

void FillRectChar(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t character) {
    ForEachCell(x1, y1, x2, y2, [character](int8_t x, int8_t y) { PutCellChar(x, y, character); });
}

void SaveRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2, uint8_t* buffer) {
    // The pointer is captured by reference so that its advance carries over from one cell to the
    // next. The character goes to byte 0 of an entry and the attribute to byte 1, the order
    // RestoreRect reads them in.
    ForEachCell(x1, y1, x2, y2, [&buffer](int8_t x, int8_t y) {
        GetCell(x, y, buffer[1], buffer[0]);
        buffer += CellBytes;
    });
}

void RestoreRect(int8_t x1, int8_t y1, int8_t x2, int8_t y2, const uint8_t* buffer) {
    ForEachCell(x1, y1, x2, y2, [&buffer](int8_t x, int8_t y) {
        PutCell(x, y, buffer[1], buffer[0]);
        buffer += CellBytes;
    });
}

// Must run before the other ScreenSave calls, since they take a non-null pointer as a buffer they
// may use or free.
void ScreenSaveInit(ScreenSave& ss) {
    ss.right = 0;
    ss.bottom = 0;
    ss.cells = nullptr;
}

// Expects an object without a buffer, because the pointer is overwritten. On failure it stays null
// and right and bottom keep their former values. A full 80 x 25 screen takes 4000 bytes.
int ScreenSaveAlloc(ScreenSave& ss, int8_t right, int8_t bottom) {
    // 16-bit size from sign-extended operands; a request for 0 bytes yields no block.
    auto size = static_cast<uint16_t>(right * bottom * int{CellBytes});
    ss.cells = size == 0 ? nullptr : static_cast<uint8_t*>(std::malloc(size));
    if (ss.cells == nullptr) {
        return 0;
    }
    ss.right = right;
    ss.bottom = bottom;
    return 1;
}

int ScreenSaveFree(ScreenSave& ss) {
    if (ss.cells == nullptr) {
        return 0;
    }
    std::free(ss.cells);
    ss.cells = nullptr;  // a released buffer is never released or used again
    return 1;
}

int ScreenSaveStore(ScreenSave& ss, int8_t x, int8_t y) {
    if (ss.cells == nullptr) {
        return 0;
    }
    // The buffer has room for the rectangle from (1, 1), so x and y must be at least 1. With 80 x
    // 25 reserved, a store from (41, 1) fills 2000 of the 4000 bytes.
    SaveRect(x, y, ss.right, ss.bottom, ss.cells);
    return 1;
}

int ScreenSaveRestore(const ScreenSave& ss, int8_t x, int8_t y) {
    if (ss.cells == nullptr) {
        return 0;
    }
    // The buffer doesn't record its origin: x and y must be those given to ScreenSaveStore, or the
    // cells land in the wrong places.
    RestoreRect(x, y, ss.right, ss.bottom, ss.cells);
    return 1;
}
