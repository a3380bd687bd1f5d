// Code page 437: the Unicode glyph of every byte, as the PC's character
// generator draws it in text mode (the control bytes 01h-1Fh and 7Fh included).
#pragma once

#include <cstddef>
#include <cstdint>

// The code point shown for each byte. Byte 00h is drawn blank by the PC, and
// shows as U+0020 so that it stays a plain printable space on a terminal.
extern const char32_t Cp437ToUnicode[256];

// The UTF-8 form of byte's glyph in out (1 to 3 bytes, no terminator); gives
// the number of bytes written.
size_t Cp437ToUtf8(uint8_t byte, char out[4]);
// The code page 437 byte whose glyph is codePoint (printable ASCII is itself),
// or -1 when there is none. Byte 00h is never given (its glyph is a blank).
int UnicodeToCp437(char32_t codePoint);
