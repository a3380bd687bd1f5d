// The code page of Telegard's text: the character each byte of a record, a
// description or a tag stands for on the board. Code page 437 is the PC's own
// (its glyphs, those of the control bytes 01h-1Fh and 7Fh included); another
// (850, 866, ...) takes its upper half, 80h-FFh, from the C library's
// conversion tables and keeps the PC's glyphs below 80h. A value the rooms
// pass along: zero-initialised it is code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int CodePagePc = 437;
inline constexpr size_t CodePageUpperHalf = 128;  // the bytes 80h-FFh

struct CodePage {
    int number;  // 0 and CodePagePc: code page 437
    // The character of each byte 80h-FFh, 0 for a byte the code page leaves
    // unassigned; unused for code page 437.
    char32_t upper[CodePageUpperHalf];
};

// Code page number (437, 850, 866, ...) into *page; false, with why, when the
// C library has no such code page or it is none of one byte a character that
// keeps ASCII as it is.
bool OpenCodePage(int number, CodePage* page, std::string* problem);
// A code page's number as zovek.ini writes it: "866" or "cp866" (either
// case); 0 when text is neither.
int CodePageNumberOf(const std::string& text);

int CodePageNumber(const CodePage& page);
bool IsCodePage437(const CodePage& page);
// The character byte stands for (0 for an unassigned one; byte 00h is a
// blank, as code page 437 shows it).
char32_t CodePageCharacter(const CodePage& page, uint8_t byte);
// byte's character in UTF-8 into out (1 to 3 bytes, no terminator), '?' for
// an unassigned byte; gives the number of bytes written.
size_t CodePageToUtf8(const CodePage& page, uint8_t byte, char out[4]);
// The byte of character in the code page: ASCII (00h-7Fh) is itself, any
// other character the byte that stands for it (the glyphs of 01h-1Fh and 7Fh
// too, so U+263A is 01h); -1 when the code page has none.
int CodePageByte(const CodePage& page, char32_t character);
