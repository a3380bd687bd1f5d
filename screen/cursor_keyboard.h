// Cursor and keyboard through the BIOS: cursor position and shape, four named
// cursor types, a keyboard poll that gives up a time slice on every tenth
// call, and a blocking read that folds extended-key prefixes.
#pragma once

#include <cstdint>

// A cursor shape by name; values outside 0 to 3 select nothing.
using CursorType = int;
inline constexpr CursorType CursorHidden = 0;
inline constexpr CursorType CursorNormal = 1;
inline constexpr CursorType CursorHalf = 2;
inline constexpr CursorType CursorBlock = 3;

// A keystroke code: character in the low byte with 0 above it, or an extended
// key's scan code in the high byte with 0 below it.
inline constexpr uint16_t KeyEscape = 0x001B;

// Number of KeyWaiting calls, wrapping from 65535 to 0; zero at program start.
extern uint16_t PollCount;

void SetCursorPos(int8_t x, int8_t y);  // 1-based, page 0
void SetCursorShape(uint8_t start, uint8_t end);
void GetCursorShape(uint8_t& start, uint8_t& end);
void SetCursorType(CursorType type);

// 1 if a key is waiting (it stays in the buffer), else 0.
int KeyWaiting();
// Waits for a key and takes it.
void ReadKeyRaw(uint8_t& scan, uint8_t& character);
// Waits for a key (polling with KeyWaiting) and returns its keystroke code.
uint16_t GetKey();
