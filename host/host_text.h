// How a code page 437 byte is shown to a person: its Unicode glyph where the
// locale can show it, else (on the display) the terminal's line-drawing
// character for the box and block glyphs, else a plain ASCII stand-in.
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

// Text for a person, wherever it goes (terminal, pipe, file), passes this one
// encoder: every byte as its glyph where the locale can show it as one cell
// (in a UTF-8 locale, all of them), else as its ASCII stand-in, never a
// control byte.
//
// Reads the character type of the locale the environment names (LC_ALL,
// LC_CTYPE, LANG) into LC_CTYPE, no other category, and chooses how each byte
// is shown. The first use of the encoder reads it; reading again follows a
// changed environment. A locale that is not there counts as "C".
void ReadHostLocale();
bool HostLocaleIsUtf8();
// What byte is shown as: its glyph, or the ASCII stand-in (HostShowsGlyph
// false), printable ASCII as itself.
wchar_t HostShownGlyph(uint8_t byte);
bool HostShowsGlyph(uint8_t byte);

enum class TextLayout {
    Lines,  // LF ends a line and a CR right before it is dropped; any other byte is shown
    Cells,  // every byte is shown, CR and LF included (a screen row)
};
// bytes (code page 437) as text in the locale's encoding, appended to out.
void AppendHostText(std::string& out, const char* bytes, size_t length, TextLayout layout);
