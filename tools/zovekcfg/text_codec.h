// Code page 437 texts of the configuration and area files, shown on a UTF-8
// terminal, written as JSON, and taken from a UTF-8 command line.
#pragma once

#include <string>

#include "host/code_page.h"

// Each byte as its code page 437 glyph in UTF-8; control bytes (00h-1Fh, 7Fh)
// as \xNN, so nothing read from a file ever steers the terminal.
std::string Cp437ForTerminal(const std::string& bytes);
// The same for a text of the board's (a description, a tag) in its code page.
std::string BoardTextForTerminal(const std::string& bytes, const CodePage& page);

// A text as typed (UTF-8) with its control bytes as \xNN, for messages.
std::string Utf8ForTerminal(const std::string& text);

// A text of the journal (a tag, a description) for the terminal: UTF-8 with
// utf8, the board's bytes in its code page without.
std::string TextForTerminal(const std::string& text, bool utf8, const CodePage& page = {});

// A code page 437 text as UTF-8 for JSON: each byte as its glyph, control
// bytes (00h-1Fh, 7Fh) as the code points of the same value, which the JSON
// writer escapes.
std::string Cp437ToUtf8Text(const std::string& bytes);
// The same for a text of the board's in its code page.
std::string BoardTextToUtf8(const std::string& bytes, const CodePage& page);

// A host text (a path) as valid UTF-8 for JSON: valid UTF-8 as it is, each
// byte that is not UTF-8 as the character of its Latin-1 reading, so that the
// JSON writer is never given invalid UTF-8.
std::string HostTextToUtf8(const std::string& text);

// A UTF-8 text as code page 437 bytes. Gives false, with the reason in error,
// for invalid UTF-8, a control character or a character the code page lacks.
bool Utf8ToCp437(const std::string& text, std::string* bytes, std::string* error);
// The same into the board's code page.
bool Utf8ToBoardText(const std::string& text, const CodePage& page, std::string* bytes,
                     std::string* error);

// 'text', for messages. Built by appending: GCC 12 takes "'" + a temporary
// string for an overlapping copy (-Wrestrict) when it inlines it at -O3.
std::string Quoted(const std::string& text);
