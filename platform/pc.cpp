/*
 * Emulates the parts of a DOS PC that the program touches: a flat array of memory, the BIOS data
 * area and text screen inside it, and a few software interrupts. Interrupt logs the registers,
 * then picks a service by number, and the service answers by changing those registers. Screen,
 * cursor and keyboard state live in the emulated memory and not in separate variables, so direct
 * pokes and BIOS calls see the same state. Writes to memory also set workSinceRelease, which
 * decides how the next idle call gives the CPU away. ResetPc must run first, as it fills in the
 * screen size and the keyboard ring pointers.
 */
#include "platform/pc.h"

#include <cstring>

#include "host/host_cpu.h"
#include "host/host_display.h"
#include "platform/pc_functions.h"
#include "platform/platform_internal.h"

namespace {

// Teletype output's control bytes, and its tab stops.
inline constexpr char Bell = '\a';
inline constexpr char Backspace = '\b';
inline constexpr char Tab = '\t';
inline constexpr char LineFeed = '\n';
inline constexpr char CarriageReturn = '\r';
inline constexpr uint8_t TabStop = 8;

// Video mode facts: mode 7 is monochrome text; modes 0, 1, 4 and 5 are 40 columns wide.
inline constexpr uint8_t ModeNumberMask = 0x7F;
inline constexpr uint8_t ModeKeepMemoryBit = 0x80;
inline constexpr uint8_t NarrowModes[] = {0x00, 0x01, 0x04, 0x05};
inline constexpr uint8_t NarrowColumns = 40;
inline constexpr uint16_t NarrowPageSize = 2048;
inline constexpr uint8_t MonoCursorStart = 11;
inline constexpr uint8_t MonoCursorEnd = 12;
inline constexpr uint8_t DisplayPages = 8;
inline constexpr uint8_t CursorPageStride = 2;
inline constexpr uint16_t BdaPageStart = 0x4E;  // word: offset of the active page

// A time slice handed away with no work in between sleeps this long.
inline constexpr long IdleSleepNanoseconds = 1000000;

// Works as a wrap-around mask only while ConventionalMemorySize is a power of two.
inline constexpr uint32_t AddressMask = ConventionalMemorySize - 1;
inline constexpr unsigned SegmentShift = 4;
inline constexpr size_t SegmentSize = 0x10000;

static_assert(PlainDosAnswers.desqviewAl == DesqviewAbsentAl);

uint8_t memory[ConventionalMemorySize];
HostAnswers hostAnswers = PlainDosAnswers;
InterruptRecord interruptLog[InterruptLogCapacity];
size_t interruptLogCount;
// True once memory was written or work was noted since the last ReleaseHostCpu. Cursor moves and
// keys taken count as well, since they write the BIOS data area.
bool workSinceRelease;

// Segment times 16 plus offset, wrapped at the end of memory: 0x0040:0x004E gives 0x0044E.
// Different pairs can name the same byte.
uint32_t Linear(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << SegmentShift) + offset) & AddressMask;
}

uint8_t BdaByte(uint16_t offset) {
    return PeekByte(BiosDataSegment, offset);
}
void SetBdaByte(uint16_t offset, uint8_t value) {
    PokeByte(BiosDataSegment, offset, value);
}
uint16_t BdaWord(uint16_t offset) {
    return PeekWord(BiosDataSegment, offset);
}
void SetBdaWord(uint16_t offset, uint16_t value) {
    PokeWord(BiosDataSegment, offset, value);
}

uint8_t Columns() {
    return BdaByte(BdaColumns);
}
// The BIOS data area holds the last row's number, so 24 means 25 rows. A stored 0xFF wraps to 0,
// which the scroll and teletype code take as no screen.
uint8_t Rows() {
    return static_cast<uint8_t>(BdaByte(BdaRowsMinusOne) + 1);
}

// Worked out from the page number and page size, not read from BdaPageStart: page 1 with pages of
// 4096 bytes starts at 4096.
uint16_t ActivePageStart() {
    return static_cast<uint16_t>(BdaByte(BdaActivePage) * BdaWord(BdaPageSize));
}

// The offset of a cell of the active page, whose start and width the caller
// read once.
uint16_t CellOffset(uint16_t pageStart, uint8_t columns, int row, uint8_t column) {
    return static_cast<uint16_t>(pageStart + TextCellOffset(columns, row, column));
}

// The page 0 cursor and the offset of a cell of page 0, as the teletype
// output writes them.
uint8_t CursorColumn() {
    return BdaByte(BdaCursorColumn);
}
uint8_t CursorRow() {
    return BdaByte(BdaCursorRow);
}
uint16_t CellOffset(uint8_t row, uint8_t column) {
    return TextCellOffset(Columns(), row, column);
}

// A row of cells moved within the segment: one block move when neither range
// wraps at the end of the segment or of memory, else byte by byte.
void CopyVideoBytes(uint16_t segment, uint16_t target, uint16_t from, size_t length) {
    const uint32_t linearTarget = Linear(segment, target);
    const uint32_t linearFrom = Linear(segment, from);
    // The sums are wider than 16 bits, so an overrun shows: target 0xFFF0 with 160 bytes ends at
    // 0x10090, past the segment, and takes the byte loop. There each offset is cut back to 16 bits
    // and goes on at the segment's start.
    if (target + length <= SegmentSize && from + length <= SegmentSize &&
        linearTarget + length <= ConventionalMemorySize &&
        linearFrom + length <= ConventionalMemorySize) {
        std::memmove(memory + linearTarget, memory + linearFrom, length);
        return;
    }
    for (size_t byte = 0; byte < length; ++byte) {
        PokeByte(segment, static_cast<uint16_t>(target + byte),
                 PeekByte(segment, static_cast<uint16_t>(from + byte)));
    }
}

// Hand the host CPU away: a yield after work, a short sleep when the program
// did nothing but poll since the last release.
void ReleaseHostCpu() {
    // The hook runs before the flag is read, so a key it pushes or memory it writes counts as work
    // and leads to a yield instead of the sleep.
    CallDisplayHook(&HostDisplayHooks::idle);
    if (workSinceRelease) {
        HostYieldCpu();
    } else {
        HostSleepNanoseconds(IdleSleepNanoseconds);
    }
    workSinceRelease = false;
}

// ---- INT 10h ------------------------------------------------------------

void VideoModeSet(Registers& regs) {
    // The top bit of AL is no part of the mode; it asks for the screen to be kept. AL 0x81 sets
    // mode 1, with 40 columns and pages of 2048 bytes, and clears nothing.
    const uint8_t mode = regs.al & ModeNumberMask;
    bool narrow = false;
    for (const uint8_t narrowMode : NarrowModes) {
        narrow = narrow || mode == narrowMode;
    }
    const uint8_t columns = narrow ? NarrowColumns : DefaultColumns;
    SetBdaByte(BdaVideoMode, mode);
    SetBdaWord(BdaColumns, columns);
    SetBdaWord(BdaPageSize, narrow ? NarrowPageSize : DefaultPageSize);
    SetBdaWord(BdaPageStart, 0);
    SetBdaByte(BdaRowsMinusOne, DefaultRows - 1);
    SetBdaByte(BdaActivePage, 0);
    // Each page has its own two-byte cursor slot, so one word of zero homes both column and row.
    for (uint8_t page = 0; page < DisplayPages; ++page) {
        SetBdaWord(static_cast<uint16_t>(BdaCursorColumn + CursorPageStride * page), 0);
    }
    const bool mono = mode == VideoModeMonoText;
    SetBdaByte(BdaCursorStartLine, mono ? MonoCursorStart : DefaultCursorStart);
    SetBdaByte(BdaCursorEndLine, mono ? MonoCursorEnd : DefaultCursorEnd);
    // The mode and page size must be stored by now, because CurrentVideoSegment and the cell count
    // are read back from them. A cell is two bytes, so a 2048-byte page is 1024 cells. Only page 0
    // is cleared.
    if ((regs.al & ModeKeepMemoryBit) == 0) {
        FillVideoCells(CurrentVideoSegment(), 0, BdaWord(BdaPageSize) / 2u, DefaultAttribute);
    }
    NotePlatformWork();
}

void VideoCursorShapeSet(const Registers& regs) {
    SetBdaByte(BdaCursorStartLine, regs.ch);
    SetBdaByte(BdaCursorEndLine, regs.cl);
}

// The column is at the returned offset and the row in the byte after it. The modulo keeps a page
// number from BH inside the eight slots: page 9 shares the slot of page 1.
uint16_t CursorSlot(uint8_t page) {
    return static_cast<uint16_t>(BdaCursorColumn + CursorPageStride * (page % DisplayPages));
}

// The position is stored as given, even off the screen; TeletypeWrite limits it when it reads the
// page 0 cursor.
void VideoCursorPositionSet(const Registers& regs) {
    SetBdaByte(CursorSlot(regs.bh), regs.dl);
    SetBdaByte(static_cast<uint16_t>(CursorSlot(regs.bh) + 1), regs.dh);
}

void VideoCursorRead(Registers& regs) {
    regs.ch = BdaByte(BdaCursorStartLine);
    regs.cl = BdaByte(BdaCursorEndLine);
    regs.dl = BdaByte(CursorSlot(regs.bh));
    regs.dh = BdaByte(static_cast<uint16_t>(CursorSlot(regs.bh) + 1));
}

// Without DESQview ES stays as the caller set it, so a caller that loaded the real video segment
// beforehand goes on using that.
void VideoShadowBufferGet(Registers& regs) {
    if (hostAnswers.desqviewAl != DesqviewAbsentAl) {
        regs.es = hostAnswers.shadowSegment;
    }
}

void VideoService(Registers& regs) {
    switch (regs.ah) {
        case VideoSetMode:  // set video mode
            VideoModeSet(regs);
            break;
        case VideoSetCursorShape:  // set cursor shape (CH start, CL end line)
            VideoCursorShapeSet(regs);
            break;
        case VideoSetCursorPosition:  // set cursor position of page BH
            VideoCursorPositionSet(regs);
            break;
        case VideoReadCursor:  // read cursor shape and position of page BH
            VideoCursorRead(regs);
            break;
        case VideoScrollUp:    // scroll window up
        case VideoScrollDown:  // scroll window down
            ScrollVideoWindow(regs.ah == VideoScrollUp, regs.al, regs.bh, regs.ch, regs.cl, regs.dh,
                              regs.dl);
            break;
        case VideoShadowBuffer:  // DESQview: get shadow video buffer
            VideoShadowBufferGet(regs);
            break;
        default:
            break;
    }
}

// ---- INT 16h ------------------------------------------------------------

uint16_t NextKeySlot(uint16_t slot) {
    const uint16_t next = static_cast<uint16_t>(slot + 2);
    return next >= BdaKeyboardBufferEnd ? BdaKeyboardBufferStart : next;
}

bool KeyBufferEmpty() {
    return BdaWord(BdaKeyboardHead) == BdaWord(BdaKeyboardTail);
}

void KeyboardTake(Registers& regs) {
    // The wait is left to the display hook, which may push a key. The buffer is tested again
    // afterwards because the hook can also return without one, and then AX is 0.
    if (KeyBufferEmpty()) {
        CallDisplayHook(&HostDisplayHooks::waitForKey);
    }
    if (KeyBufferEmpty()) {
        SetAx(regs, 0);  // no key can ever come
        return;
    }
    // The head holds an offset in the BIOS data area, not a key, so the key is a second read
    // through it. Moving the head on is what removes the key.
    const uint16_t head = BdaWord(BdaKeyboardHead);
    SetAx(regs, BdaWord(head));
    SetBdaWord(BdaKeyboardHead, NextKeySlot(head));
}

// Polling for a key calls the idle hook first, so a loop that only polls still lets the display
// side run and a key pushed there is seen at once. The zero flag set means no key, and AX is then
// left alone.
void KeyboardPeek(Registers& regs) {
    CallDisplayHook(&HostDisplayHooks::idle);
    if (KeyBufferEmpty()) {
        regs.zeroFlag = true;
        return;
    }
    regs.zeroFlag = false;
    SetAx(regs, BdaWord(BdaWord(BdaKeyboardHead)));
}

void KeyboardService(Registers& regs) {
    switch (regs.ah) {
        case KeyboardRead:  // read a keystroke, waiting for one
            KeyboardTake(regs);
            break;
        case KeyboardStatus:  // keystroke status, the key stays in the buffer
            KeyboardPeek(regs);
            break;
        default:
            break;
    }
}

// ---- INT 21h, 2Fh, 15h --------------------------------------------------

void DosService(Registers& regs) {
    // The whole of AX is compared, so this comes before the switch on AH. No date is ever set:
    // without the DESQview signature in CX and DX, the call is answered as an invalid date.
    if (RegAx(regs) == DosSetDate) {  // set date: DESQview installation check
        const bool signature = RegCx(regs) == DesqviewCheckCx && RegDx(regs) == DesqviewCheckDx;
        regs.al = signature ? hostAnswers.desqviewAl : DosInvalidDate;
        return;
    }
    switch (regs.ah) {
        case DosGetVersion:  // get DOS version
            regs.al = hostAnswers.dosMajor;
            regs.ah = hostAnswers.dosMinor;
            break;
        default:
            break;
    }
}

void MultiplexService(Registers& regs) {
    switch (RegAx(regs)) {
        case MultiplexWindowsVersion:  // Windows enhanced mode installation check
            SetAx(regs, hostAnswers.windowsAx);
            break;
        case MultiplexReleaseSlice:  // release the current VM time slice
            ReleaseHostCpu();
            if (hostAnswers.windowsAx == 0 || hostAnswers.dosMajor >= DosMajorOs2) {
                regs.al = 0;
            }
            break;
        default:
            break;
    }
}

void SystemService(Registers& regs) {
    switch (RegAx(regs)) {
        case SystemDesqviewPause:  // DESQview: give up the time slice
            ReleaseHostCpu();
            break;
        default:
            break;
    }
}

// Stores the registers as they were on entry, before a service changes them. When the log is full
// the first records stay and later ones are dropped, but the count still rises, so it can exceed
// InterruptLogCapacity.
void LogInterrupt(uint8_t number, const Registers& regs) {
    if (interruptLogCount < InterruptLogCapacity) {
        interruptLog[interruptLogCount] = {number, regs};
    }
    ++interruptLogCount;
}

}  // namespace

// ---- Memory -------------------------------------------------------------

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
    return memory[Linear(segment, offset)];
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    memory[Linear(segment, offset)] = value;
    workSinceRelease = true;
}

// Low byte first. The second offset is cut to 16 bits, so a word at offset 0xFFFF takes its high
// byte from offset 0 of the same segment.
uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    const uint8_t low = PeekByte(segment, offset);
    const uint8_t high = PeekByte(segment, static_cast<uint16_t>(offset + 1));
    return static_cast<uint16_t>(high << 8 | low);
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    const uint32_t linear = Linear(segment, offset);
    if (offset + 1u < SegmentSize && linear + 1 < ConventionalMemorySize) {
        // Neither byte wraps: both in place at once.
        memory[linear] = static_cast<uint8_t>(value);
        memory[linear + 1] = static_cast<uint8_t>(value >> 8);
        workSinceRelease = true;
        return;
    }
    PokeByte(segment, offset, static_cast<uint8_t>(value));
    PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void PokeBytes(uint16_t segment, uint16_t offset, const uint8_t* bytes, size_t length) {
    const uint32_t linear = Linear(segment, offset);
    // One copy is right only if the range wraps neither at the segment's end nor at the end of
    // memory. Otherwise each byte finds its own address, and offset 0xFFFF is followed by offset
    // 0.
    if (offset + length <= SegmentSize && linear + length <= ConventionalMemorySize) {
        std::memcpy(memory + linear, bytes, length);
        workSinceRelease = true;
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        PokeByte(segment, static_cast<uint16_t>(offset + i), bytes[i]);
    }
}

// Points at the live memory, so later pokes show through it.
const uint8_t* ConventionalMemory() {
    return memory;
}

void NotePlatformWork() {
    workSinceRelease = true;
}

// Follows the mode byte in the BIOS data area at each call, so a program that pokes the mode
// itself moves the output as well.
uint16_t CurrentVideoSegment() {
    return BdaByte(BdaVideoMode) == VideoModeMonoText ? MonoVideoSegment : ColourVideoSegment;
}

void SetBiosCursor(uint8_t row, uint8_t column) {
    SetBdaByte(BdaCursorColumn, column);
    SetBdaByte(BdaCursorRow, row);
}

// Scrolls a window of the active page, with both corners included. Corners beyond the screen are
// pulled in to its edge, and a window that is then empty changes nothing.
void ScrollVideoWindow(bool up, uint8_t lines, uint8_t fillAttribute, uint8_t top, uint8_t left,
                       uint8_t bottom, uint8_t right) {
    const uint8_t columns = Columns();
    const uint8_t rows = Rows();
    if (columns == 0 || rows == 0) {
        return;
    }
    if (right >= columns) {
        right = static_cast<uint8_t>(columns - 1);
    }
    if (bottom >= rows) {
        bottom = static_cast<uint8_t>(rows - 1);
    }
    if (top > bottom || left > right) {
        return;
    }
    const int height = bottom - top + 1;
    const int width = right - left + 1;
    // Zero lines, or at least as many as the window is high, blank it all: with shift equal to
    // height, no row has a source inside the window.
    const int shift = (lines == 0 || lines >= height) ? height : lines;
    const uint16_t segment = CurrentVideoSegment();
    const uint16_t pageStart = ActivePageStart();
    // When the window's last cell ends inside the segment and inside memory, no
    // row wraps: each row moves as one block at its linear address.
    const uint32_t windowEnd =
        pageStart + uint32_t{CellBytes} * (uint32_t{columns} * bottom + right + 1u);
    const uint32_t segmentBase = Linear(segment, 0);
    const bool whole =
        windowEnd <= SegmentSize && segmentBase + windowEnd <= ConventionalMemorySize;
    // Row i of the window takes row i + shift (up) or i - shift (down); rows with
    // no source become blank.
    for (int step = 0; step < height; ++step) {
        // The order keeps each source row unread until its turn, never overwritten before it is
        // copied. Scrolling rows 0 to 24 up by one, row 0 takes row 1 first, and row 24 comes
        // last, finds source 25 outside and is blanked. Scrolling down starts at the bottom for
        // the same reason.
        const int row = up ? top + step : bottom - step;
        const int source = up ? row + shift : row - shift;
        const uint16_t target = CellOffset(pageStart, columns, row, left);
        if (source < top || source > bottom) {
            FillVideoCells(segment, target, static_cast<size_t>(width), fillAttribute);
            continue;
        }
        const uint16_t from = CellOffset(pageStart, columns, source, left);
        if (whole) {
            std::memmove(memory + segmentBase + target, memory + segmentBase + from,
                         static_cast<size_t>(CellBytes * width));
            continue;
        }
        CopyVideoBytes(segment, target, from, static_cast<size_t>(CellBytes * width));
    }
    NotePlatformWork();
}

void FillVideoCells(uint16_t segment, uint16_t offset, size_t cells, uint8_t attribute) {
    const size_t length = CellBytes * cells;
    const uint32_t linear = Linear(segment, offset);
    if (offset + length <= SegmentSize && linear + length <= ConventionalMemorySize) {
        // Neither the segment nor memory wraps: the cells are one block, each a
        // little-endian word.
        const auto cell = static_cast<uint16_t>(attribute << 8 | BlankCharacter);
        // Four equal cells are written at a time and the rest singly: 5 cells are 10 bytes, one
        // block of 8 and one cell of 2. Copying the word as it lies puts the character before its
        // attribute on a little-endian host.
        uint8_t fourCells[sizeof(uint64_t)];
        for (size_t i = 0; i < sizeof fourCells; i += sizeof cell) {
            std::memcpy(fourCells + i, &cell, sizeof cell);
        }
        size_t i = 0;
        for (; i + sizeof fourCells <= length; i += sizeof fourCells) {
            std::memcpy(memory + linear + i, fourCells, sizeof fourCells);
        }
        for (; i < length; i += sizeof cell) {
            std::memcpy(memory + linear + i, &cell, sizeof cell);
        }
        NotePlatformWork();
        return;
    }
    // The range wraps, so each byte is poked at its own 16-bit offset.
    for (size_t i = 0; i < cells; ++i) {
        const auto cell = static_cast<uint16_t>(offset + CellBytes * i);
        PokeByte(segment, cell, BlankCharacter);
        PokeByte(segment, static_cast<uint16_t>(cell + CellAttributeByte), attribute);
    }
}

// Writes text at the page 0 cursor and moves the cursor past it. Conio style colours each cell
// with attribute, while the other styles change only the character and keep the colour already
// there. Row and column are held in locals and stored once at the end.
void TeletypeWrite(const char* bytes, size_t length, TeletypeStyle style, uint8_t attribute,
                   bool scroll) {
    const uint8_t columns = Columns();
    const uint8_t rows = Rows();
    if (length == 0 || columns == 0 || rows == 0) {
        return;
    }
    const uint16_t segment = CurrentVideoSegment();
    const uint8_t bottom = static_cast<uint8_t>(rows - 1);
    // A cursor left off the screen starts from the last column or row instead, so that no cell
    // outside the screen is written.
    int column = CursorColumn() < columns ? CursorColumn() : columns - 1;
    int row = CursorRow() < rows ? CursorRow() : bottom;
    // A line below the last: the screen scrolls up (the new row in the console
    // attribute, or for DOS output the attribute of the cell at the cursor), or
    // with scrolling off the bottom row is written again.
    auto newLine = [&]() {
        // The column is not touched, so a line feed alone goes straight down, and text needs a
        // carriage return to start at the left.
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
        // The wrap comes right after the last column is filled, not before the next character. A
        // character in the last cell of the bottom row therefore scrolls the screen at once when
        // scroll is set.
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
            // Only moves the cursor: nothing is erased, and it stops at column 0 without going
            // back to the row above.
            column = column > 0 ? column - 1 : 0;
        } else if (c == Tab && style == TeletypeStyle::DosConsole) {
            // At least one space is written: from column 5 three spaces lead to column 8, and from
            // column 8 eight lead to 16. At the right edge the wrap to column 0 also ends the
            // loop. In other styles a tab is put as a character.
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

// ---- Power-on -----------------------------------------------------------

void ResetPc() {
    std::memset(memory, 0, sizeof memory);
    SetBdaByte(BdaVideoMode, VideoModeColourText);
    SetBdaWord(BdaColumns, DefaultColumns);
    SetBdaWord(BdaPageSize, DefaultPageSize);
    SetBdaByte(BdaRowsMinusOne, DefaultRows - 1);
    SetBdaByte(BdaCursorStartLine, DefaultCursorStart);
    SetBdaByte(BdaCursorEndLine, DefaultCursorEnd);
    SetBdaWord(BdaKeyboardHead, BdaKeyboardBufferStart);
    SetBdaWord(BdaKeyboardTail, BdaKeyboardBufferStart);
    SetBdaWord(BdaKeyboardBufferFirst, BdaKeyboardBufferStart);
    SetBdaWord(BdaKeyboardBufferLast, BdaKeyboardBufferEnd);
    FillVideoCells(ColourVideoSegment, 0, DefaultPageSize / 2u, DefaultAttribute);
    hostAnswers = PlainDosAnswers;
    ClearInterruptLog();
    ResetConsoleState();
    // Must come last, since the pokes above have set the flag.
    workSinceRelease = false;
}

// ---- Interrupts ---------------------------------------------------------

void Interrupt(uint8_t number, Registers& regs) {
    LogInterrupt(number, regs);
    switch (number) {
        case IntVideo:  // BIOS video services
            VideoService(regs);
            break;
        case IntSystem:  // BIOS system services (DESQview pause)
            SystemService(regs);
            break;
        case IntKeyboard:  // BIOS keyboard services
            KeyboardService(regs);
            break;
        case IntDos:  // DOS function calls
            DosService(regs);
            break;
        case IntDosIdle:  // DOS idle: give the time slice away
            ReleaseHostCpu();
            break;
        case IntMultiplex:  // multiplex: Windows and OS/2
            MultiplexService(regs);
            break;
        default:
            break;
    }
}

// The tail is the next free slot. One slot always stays unused, because a full ring would
// otherwise have head equal to tail and look empty; false means there was no room and the key was
// not stored. The key is written before the tail moves past it.
bool PushKey(uint16_t keystroke) {
    const uint16_t tail = BdaWord(BdaKeyboardTail);
    const uint16_t next = NextKeySlot(tail);
    if (next == BdaWord(BdaKeyboardHead)) {
        return false;
    }
    SetBdaWord(tail, keystroke);
    SetBdaWord(BdaKeyboardTail, next);
    return true;
}

int KeysInBuffer() {
    constexpr int Slots = (BdaKeyboardBufferEnd - BdaKeyboardBufferStart) / 2;
    const int head = (BdaWord(BdaKeyboardHead) - BdaKeyboardBufferStart) / 2;
    const int tail = (BdaWord(BdaKeyboardTail) - BdaKeyboardBufferStart) / 2;
    // The tail may have wrapped below the head, and % keeps a negative sign, hence the added
    // Slots. In a ring of 16 with head slot 14 and tail slot 2, -12 becomes 4.
    return ((tail - head) % Slots + Slots) % Slots;
}

// Gives the answers themselves, so that a caller can pose as another host; ResetPc puts plain DOS
// back.
HostAnswers& PcHostAnswers() {
    return hostAnswers;
}

void ClearInterruptLog() {
    interruptLogCount = 0;
}

size_t InterruptLogCount() {
    return interruptLogCount;
}

// The index must be below both InterruptLogCount and InterruptLogCapacity, as the count also
// includes interrupts that were not stored.
const InterruptRecord& InterruptLogEntry(size_t index) {
    return interruptLog[index];
}
