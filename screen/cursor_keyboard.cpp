#include "screen/cursor_keyboard.h"

#include "platform/pc.h"
#include "platform/pc_functions.h"
#include "screen/video_state.h"

uint16_t PollCount;

namespace {

struct CursorLines {
    uint8_t start;
    uint8_t end;
};

// Scan lines per cursor type, indexed by CursorType. Colour adapters draw an
// 8-line cell (lines 0-7), the monochrome adapter a 14-line cell (0-13); a
// start line with bit 5 set (20h) turns the cursor off (IBM 6845 CRTC usage).
inline constexpr uint8_t CursorOffLine = 0x20;
inline constexpr CursorLines ColourCursorLines[] = {
    {CursorOffLine, CursorOffLine},  // CursorHidden
    {7, 8},                          // CursorNormal
    {4, 7},                          // CursorHalf
    {0, 7},                          // CursorBlock
};
inline constexpr CursorLines MonoCursorLines[] = {
    {CursorOffLine, CursorOffLine},  // CursorHidden
    {11, 13},                        // CursorNormal
    {8, 13},                         // CursorHalf
    {0, 13},                         // CursorBlock
};
inline constexpr int CursorTypeCount = 4;

inline constexpr uint16_t PollsPerRelease = 10;

// Prefix bytes of the extended keys on enhanced keyboards.
inline constexpr uint8_t KeyPrefixE0 = 0xE0;

// The key after a prefix: its scan code, or its character when the scan code is 0.
uint8_t PartnerCode() {
    uint8_t scan = 0;
    uint8_t character = 0;
    ReadKeyRaw(scan, character);
    return scan != 0 ? scan : character;
}

}  // namespace

void SetCursorPos(int8_t x, int8_t y) {
    Registers regs{};
    regs.ah = VideoSetCursorPosition;
    regs.bh = VideoPageZero;
    regs.dh = static_cast<uint8_t>(y - 1);
    regs.dl = static_cast<uint8_t>(x - 1);
    Interrupt(IntVideo, regs);
}

void SetCursorShape(uint8_t start, uint8_t end) {
    Registers regs{};
    regs.ah = VideoSetCursorShape;
    regs.ch = start;
    regs.cl = end;
    Interrupt(IntVideo, regs);
}

void GetCursorShape(uint8_t& start, uint8_t& end) {
    Registers regs{};
    regs.ah = VideoReadCursor;
    regs.bh = VideoPageZero;
    Interrupt(IntVideo, regs);
    start = regs.ch;
    end = regs.cl;
}

void SetCursorType(CursorType type) {
    int colour = IsColourMode();
    if (type < 0 || type >= CursorTypeCount) {
        return;
    }
    const CursorLines& lines = colour ? ColourCursorLines[type] : MonoCursorLines[type];
    SetCursorShape(lines.start, lines.end);
}

int KeyWaiting() {
    if (PollCount % PollsPerRelease == 0) {
        ReleaseTimeSlice();
    }
    PollCount = static_cast<uint16_t>(PollCount + 1);
    Registers regs{};
    regs.ah = KeyboardStatus;
    Interrupt(IntKeyboard, regs);
    return regs.zeroFlag ? 0 : 1;
}

void ReadKeyRaw(uint8_t& scan, uint8_t& character) {
    Registers regs{};
    regs.ah = KeyboardRead;
    Interrupt(IntKeyboard, regs);
    scan = regs.ah;
    character = regs.al;
}

uint16_t GetKey() {
    while (KeyWaiting() == 0) {
    }
    uint8_t scan = 0;
    uint8_t character = 0;
    ReadKeyRaw(scan, character);
    if (character == KeyPrefixE0) {
        if (scan == 0) {
            scan = PartnerCode();
        }
        character = 0;
    }
    if (scan == KeyPrefixE0) {
        if (character == 0) {
            scan = PartnerCode();
        } else {
            scan = 0;
        }
    }
    if (character != 0) {
        scan = 0;
    }
    return static_cast<uint16_t>(scan << 8 | character);
}
