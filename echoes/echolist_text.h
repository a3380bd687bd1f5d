// How an echolist's bytes are read as text: bytes of a code page (the
// board's as they are), or UTF-8 whose characters become the board's bytes;
// and how auto (zovek.ini's [echolist] encoding) chooses between the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/settings.h"

struct DosFile;

// Cp437: bytes, of the board's code page or the one [echolist] encoding names.
enum class EcholistText { Cp437, Utf8 };

// A line of the echolist longer than this many bytes (its line end aside)
// ends the reading: the file is no echolist.
inline constexpr size_t EcholistLineMaxLength = size_t{1} << 20;  // 1 MiB

// How echolist, opened as text and not yet read, is read under configured:
// a code page and utf-8 as they say. Auto gives Utf8 when the text (to its end, a
// Ctrl-Z or a line longer than EcholistLineMaxLength) is valid UTF-8 and holds
// at least one character beyond ASCII; a regular file is read once for that
// and rewound. A pipe, a FIFO or a device cannot be read twice: it is judged
// by the bytes its first read gives (up to 4 KiB), none of which is lost, a
// sequence cut at their end counting as valid.
EcholistText DecideEcholistText(DosFile* echolist, EcholistEncoding configured);

// Whether echolist, opened as text and not yet read, ends its lines in CR
// alone: a text with no LF at all (up to its end or a Ctrl-Z), which the text
// stream, dropping CRs, would read as one line. A regular file is read up to
// its first LF, nothing lost (the first block is only looked at; a file with
// no LF in it is read on and rewound). A pipe, a FIFO or a device is judged,
// as the encoding is, by the bytes its first read gives: a CR among them and
// no LF.
bool EcholistEndsLinesAtCr(DosFile* echolist);

// A UTF-8 text (a tag the journal kept as a UTF-8 echolist gave it) as the
// board's bytes in its code page, as the run reads such an echolist: each
// character its byte, '?' for one the code page lacks and for each invalid
// sequence.
std::string BoardBytesOfUtf8(const std::string& text, const CodePage& page);
