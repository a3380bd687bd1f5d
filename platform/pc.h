// The emulated PC: conventional memory with the BIOS data area and text video
// memory, the CPU registers an interrupt call passes, and the BIOS, DOS and
// multitasker interrupt services the screen library and the run call.
// Deterministic: nothing here touches the host except the time-slice release,
// which hands the host CPU away briefly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen_geometry.h"

// Memory map.
inline constexpr uint32_t ConventionalMemorySize = 0x100000;  // 1 MiB, addresses wrap at 20 bits
inline constexpr uint16_t BiosDataSegment = 0x0040;
inline constexpr uint16_t ColourVideoSegment = 0xB800;
inline constexpr uint16_t MonoVideoSegment = 0xB000;

// BIOS data area offsets within segment 0040h (IBM PC/AT BIOS technical reference).
inline constexpr uint16_t BdaKeyboardHead = 0x1A;         // word: offset of the next key to take
inline constexpr uint16_t BdaKeyboardTail = 0x1C;         // word: offset where the next key goes
inline constexpr uint16_t BdaKeyboardBufferStart = 0x1E;  // 16 words of scan/character pairs
inline constexpr uint16_t BdaKeyboardBufferEnd = 0x3E;    // one past the last word
inline constexpr uint16_t BdaVideoMode = 0x49;            // byte: current video mode
inline constexpr uint16_t BdaColumns = 0x4A;              // word: text columns
inline constexpr uint16_t BdaPageSize = 0x4C;             // word: bytes per video page
inline constexpr uint16_t BdaCursorColumn = 0x50;         // byte: page 0 cursor column, from 0
inline constexpr uint16_t BdaCursorRow = 0x51;            // byte: page 0 cursor row, from 0
inline constexpr uint16_t BdaCursorEndLine = 0x60;        // byte: cursor end scan line
inline constexpr uint16_t BdaCursorStartLine = 0x61;      // byte: cursor start scan line
inline constexpr uint16_t BdaActivePage = 0x62;           // byte: active display page
inline constexpr uint16_t BdaKeyboardBufferFirst = 0x80;  // word: buffer start offset
inline constexpr uint16_t BdaKeyboardBufferLast = 0x82;   // word: buffer end offset
inline constexpr uint16_t BdaRowsMinusOne = 0x84;         // byte: text rows minus one

// The power-on text mode: mode 3, 80 x 25 colour (screen_geometry.h).
inline constexpr uint8_t VideoModeColourText = 0x03;
inline constexpr uint8_t VideoModeMonoText = 0x07;
inline constexpr uint16_t DefaultPageSize = 4096;
inline constexpr uint8_t DefaultCursorStart = 6;
inline constexpr uint8_t DefaultCursorEnd = 7;
inline constexpr uint8_t BlankCharacter = 0x20;
inline constexpr uint8_t DefaultAttribute = 0x07;  // light grey on black

// Interrupt numbers the services answer.
inline constexpr uint8_t IntVideo = 0x10;
inline constexpr uint8_t IntSystem = 0x15;
inline constexpr uint8_t IntKeyboard = 0x16;
inline constexpr uint8_t IntDos = 0x21;
inline constexpr uint8_t IntDosIdle = 0x28;
inline constexpr uint8_t IntMultiplex = 0x2F;

// The registers an interrupt call passes in and gets back.
struct Registers {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
    uint16_t si, di, es;
    bool zeroFlag;
};

inline uint16_t RegAx(const Registers& r) {
    return static_cast<uint16_t>(r.ah << 8 | r.al);
}
inline uint16_t RegBx(const Registers& r) {
    return static_cast<uint16_t>(r.bh << 8 | r.bl);
}
inline uint16_t RegCx(const Registers& r) {
    return static_cast<uint16_t>(r.ch << 8 | r.cl);
}
inline uint16_t RegDx(const Registers& r) {
    return static_cast<uint16_t>(r.dh << 8 | r.dl);
}
inline void SetAx(Registers& r, uint16_t v) {
    r.ah = static_cast<uint8_t>(v >> 8);
    r.al = static_cast<uint8_t>(v);
}
inline void SetBx(Registers& r, uint16_t v) {
    r.bh = static_cast<uint8_t>(v >> 8);
    r.bl = static_cast<uint8_t>(v);
}
inline void SetCx(Registers& r, uint16_t v) {
    r.ch = static_cast<uint8_t>(v >> 8);
    r.cl = static_cast<uint8_t>(v);
}
inline void SetDx(Registers& r, uint16_t v) {
    r.dh = static_cast<uint8_t>(v >> 8);
    r.dl = static_cast<uint8_t>(v);
}

// Memory accessors: segment:offset, linear address wrapping at 1 MiB.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t PeekWord(uint16_t segment, uint16_t offset);  // little-endian
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
// length bytes from segment:offset on, as PokeByte would put them one by one
// (the offset wraps at the end of the segment).
void PokeBytes(uint16_t segment, uint16_t offset, const uint8_t* bytes, size_t length);

// The whole of conventional memory, for the terminal bridge and for tests.
const uint8_t* ConventionalMemory();
// The video memory segment of the current BIOS mode (B000h in mode 7).
uint16_t CurrentVideoSegment();

// Power-on state: memory zero; the BIOS data area set up for mode 3 (80 x 25,
// page size 4096, rows - 1 = 24, cursor at 0,0, cursor lines 6-7, an empty
// keyboard buffer at 001Eh-003Dh); the video page blank in attribute 07h; the
// host answers of a plain DOS; the interrupt log empty.
void ResetPc();

// The interrupt dispatcher: INT 10h, 15h, 16h, 21h, 28h and 2Fh with the
// functions the program uses; any other call leaves the registers alone.
//   INT 10h 00h  set mode AL (bit 7 set: video memory kept): BDA mode, columns
//                (40 for modes 0, 1, 4, 5, else 80), page size, rows - 1 = 24,
//                cursors home, cursor lines 6-7 (11-12 in mode 7), page blank
//        01h  cursor shape CH/CL into BDA 61h/60h
//        02h  cursor of page BH to DH, DL      03h  CH/CL shape, DH/DL of page BH
//        06h/07h  scroll the window CH,CL-DH,DL (clipped to the screen) up/down
//                by AL lines, vacated rows blank in BH; AL = 0 or AL >= the
//                window's height blanks it
//        FEh  under DESQview ES = shadowSegment; plain DOS leaves ES alone
//   INT 16h 00h  take a key into AX; on an empty buffer the waitForKey hook
//                runs, and if still empty AX = 0 (no key can come)
//        01h  idle hook, then zero flag clear and AX = the next key, or zero
//                flag set; the key stays
//   INT 21h AX = 2B01h  AL = desqviewAl with CX = 4445h, DX = 5351h, else FFh
//        AH = 30h  AL = dosMajor, AH = dosMinor
//   INT 2Fh AX = 160Ah  AX = windowsAx
//        AX = 1680h  time-slice release; AL = 0 under Windows or OS/2
//   INT 15h AX = 1000h, INT 28h  time-slice release
// A release runs the idle hook, then yields the host CPU; when nothing but
// polling happened since the previous release (no stream I/O, console or DOS
// output, memory store or video interrupt), it sleeps up to a millisecond, so
// a key-wait loop never spins a core while a busy run loses no time.
void Interrupt(uint8_t number, Registers& regs);

// BIOS keyboard buffer (15 keys in the 16 words at 001Eh-003Dh, head and tail
// wrapping). A keystroke is scan code << 8 | character.
bool PushKey(uint16_t keystroke);  // false when the buffer is full
int KeysInBuffer();

// What the host answers to the multitasker checks; a plain DOS by default.
struct HostAnswers {
    uint8_t desqviewAl;      // AL from INT 21h AX=2B01h: FFh means no DESQview
    uint16_t shadowSegment;  // ES from INT 10h AH=FEh under DESQview
    uint8_t dosMajor;        // AL from INT 21h AH=30h (10 or more under OS/2)
    uint8_t dosMinor;        // AH from INT 21h AH=30h
    uint16_t windowsAx;      // AX from INT 2Fh AX=160Ah: 0 under Windows
};
inline constexpr HostAnswers PlainDosAnswers = {0xFF, 0, 6, 22, 0x160A};
HostAnswers& PcHostAnswers();

// A record of every interrupt call since the last reset or clear, with the
// registers as they were passed in; tests check what an operation passed. The
// first InterruptLogCapacity calls are kept. The console layer and DOS output
// work on the BIOS state directly, so they add nothing here.
struct InterruptRecord {
    uint8_t number;
    Registers in;
};
inline constexpr size_t InterruptLogCapacity = 512;
void ClearInterruptLog();
size_t InterruptLogCount();                              // calls made (may exceed the capacity)
const InterruptRecord& InterruptLogEntry(size_t index);  // index < min(count, capacity)
