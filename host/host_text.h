// How a code page 437 byte is shown to a person: its Unicode glyph where the
// locale can show it, else (on the display) the terminal's line-drawing
// character for the box and block glyphs, else a plain ASCII stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/code_page.h"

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

// The board's code page (code page 437 until this is called): line-mode text
// holds the board's text (descriptions, tags, the paths made of them), so its
// bytes 80h-FFh are shown as that code page's characters ('?' for one it
// leaves unassigned or the locale cannot show). A screen row is the PC's
// font and keeps code page 437; so does every byte below 80h.
void SetHostBoardCodePage(const CodePage& page);

enum class TextLayout {
    Lines,  // line-mode text: LF ends a line and a CR right before it is
            // dropped; any other byte is shown, 80h-FFh in the board's code page
    Cells,  // a screen row: every byte is shown, CR and LF included, in code page 437
};
// bytes as text in the locale's encoding, appended to out.
void AppendHostText(std::string& out, const char* bytes, size_t length, TextLayout layout);
// A character of the host's own text that is no code page 437 glyph ("×"):
// as the locale writes it where it shows it as one cell, else standIn.
void AppendHostCharacter(std::string& out, char32_t codePoint, char standIn);
// Text of the host's own (a host path, a system message), appended to out:
// each character the locale decodes and shows as it is; each control byte
// (below 20h, and 7Fh) as its code page 437 glyph or stand-in, as
// AppendHostText shows it, so a line stays one line; any other byte or
// character that the locale cannot show as "?".
void AppendHostOwnText(std::string& out, const char* bytes, size_t length);
// The two as strings: the board's text with every byte shown, CR and LF
// included, so it stays on one line (a DOS path; the board's code page as in
// line-mode text), and text of the host's own.
std::string HostTextOfBoard(const std::string& bytes);
std::string HostTextOfHost(const std::string& bytes);
