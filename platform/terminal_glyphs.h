// How a code page 437 byte is shown on a terminal: its Unicode glyph where the
// locale can show it, else the terminal's line-drawing character for the box
// and block glyphs, else a plain ASCII stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The line-drawing (alternate character set) key of a box or block glyph, as
// terminfo's acsc names them ('l' upper left corner, 'q' horizontal line ...),
// or 0 when the byte has none. Double lines become single ones.
char Cp437LineDrawingKey(uint8_t byte);
// A printable ASCII character standing in for the byte's glyph where neither
// the glyph nor line drawing can be shown.
char Cp437AsciiStandIn(uint8_t byte);
// The code page 437 byte whose glyph is codePoint (printable ASCII is itself),
// or -1 when there is none. Byte 00h is never given (its glyph is a blank).
int UnicodeToCp437(char32_t codePoint);

// Text in the locale's encoding for a terminal: every byte as its glyph (CR and
// LF kept as line control when keepLineControl), never a control character.
// In a UTF-8 locale the glyph's UTF-8 form; otherwise the glyph when the
// locale can encode it, else the ASCII stand-in.
void AppendTerminalText(std::string& out, const char* bytes, size_t length, bool utf8Locale,
                        bool keepLineControl);
