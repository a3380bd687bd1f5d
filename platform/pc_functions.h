// Function numbers and register values of the BIOS, DOS and multitasker calls,
// for the services that answer them (pc.cpp) and the screen library that makes
// them (IBM PC/AT BIOS technical reference; Ralf Brown's interrupt list for the
// DOS, DESQview, Windows and OS/2 calls). The interrupt numbers are in pc.h.
#pragma once

#include <cstdint>

// INT 10h, video service (AH).
inline constexpr uint8_t VideoSetMode = 0x00;
inline constexpr uint8_t VideoSetCursorShape = 0x01;
inline constexpr uint8_t VideoSetCursorPosition = 0x02;
inline constexpr uint8_t VideoReadCursor = 0x03;
inline constexpr uint8_t VideoScrollUp = 0x06;
inline constexpr uint8_t VideoScrollDown = 0x07;
inline constexpr uint8_t VideoShadowBuffer = 0xFE;  // DESQview: ES:DI in, shadow ES out
inline constexpr uint8_t VideoPageZero = 0x00;      // BH for page 0

// INT 16h, keyboard service (AH): the standard, not the enhanced, functions.
inline constexpr uint8_t KeyboardRead = 0x00;    // take a key: AH scan, AL character
inline constexpr uint8_t KeyboardStatus = 0x01;  // zero flag clear when a key waits

// INT 21h, DOS.
inline constexpr uint16_t DosSetDate = 0x2B01;       // AX of the DESQview check
inline constexpr uint16_t DesqviewCheckCx = 0x4445;  // "DE"
inline constexpr uint16_t DesqviewCheckDx = 0x5351;  // "SQ"
inline constexpr uint8_t DosInvalidDate = 0xFF;      // AL: the date was refused
// AL of the check when no DESQview runs: DOS refused the date as invalid.
inline constexpr uint8_t DesqviewAbsentAl = DosInvalidDate;
inline constexpr uint8_t DosGetVersion = 0x30;  // AL major, AH minor
inline constexpr uint8_t DosMajorOs2 = 10;      // OS/2 reports 10 and up

// INT 2Fh, multiplex.
inline constexpr uint16_t MultiplexWindowsVersion = 0x160A;  // AX 0 under Windows
inline constexpr uint16_t MultiplexReleaseSlice = 0x1680;    // Windows and OS/2

// INT 15h, system: DESQview's give-up-time call.
inline constexpr uint16_t SystemDesqviewPause = 0x1000;
