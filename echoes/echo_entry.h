// One echolist entry (BACKBONE.NA format: the area tag, blanks, a description)
// and the names derived from it: the display text, the record description,
// the message base name and the base path.
#pragma once

#include <cstddef>
#include <string>

#include "areas/area_records.h"
#include "echoes/echolist_text.h"
#include "platform/dos_name.h"
#include "settings/settings.h"

struct DosFile;

inline constexpr size_t TagMaxLength = 39;
// The whole tag is kept up to this many bytes (as long as a line of an
// echolist is read): it is what a tosser matches, byte for byte.
inline constexpr size_t WholeTagMaxLength = size_t{1} << 20;
inline constexpr size_t DescriptionMaxLength = 98;
inline constexpr size_t DisplayTextMaxLength = 70;
inline constexpr size_t RecordDescriptionMaxLength = 38;
inline constexpr size_t BaseNameMaxLength = 8;
// What is read of the rest of a line after its tag.
inline constexpr size_t LineRestMaxLength = 99;
// The message base directory (a whole directory field when it holds no zero
// byte) followed by the base name.
inline constexpr size_t BasePathMaxLength = DirectoryFieldSize + BaseNameMaxLength;

using AreaTag = char[TagMaxLength + 1];
using BaseName = char[BaseNameMaxLength + 1];

struct EchoEntry {
    AreaTag tag;           // the tag cut to TagMaxLength: the display and base names
    std::string wholeTag;  // the whole tag in code page 437 (up to WholeTagMaxLength characters)
    // The whole tag and the whole description (its blanks trimmed at both
    // ends, up to a zero byte) in the echolist's own bytes, read as listText
    // says: what the uplink's list holds, byte for byte, for the journal.
    std::string listTag;
    std::string listDescription;
    EcholistText listText;
    char description[DescriptionMaxLength + 1];
    char displayText[DisplayTextMaxLength + 1];
    char recordDescription[RecordDescriptionMaxLength + 1];
    BaseName baseName;
    char basePath[BasePathMaxLength + 1];
    // A character of the tag (anywhere in its word, the part cut off too) that
    // the board's code page lacks; the tag holds a '?' for it.
    bool tagOutsideCodePage;
};

// An echolist open for reading and how its text is read (DecideEcholistText);
// lineTooLong once the reading stopped at a line longer than
// EcholistLineMaxLength.
// board is the board's code page, the one its entries are read into; list
// the code page of an echolist read as bytes (the board's unless [echolist]
// encoding names another, whose characters then become the board's bytes
// and whose listTag and listDescription are UTF-8, as from a UTF-8 list).
struct Echolist {
    Echolist(DosFile* file, EcholistText how) : stream(file), text(how) {}
    Echolist(DosFile* file, EcholistText how, const HostSettings& settings)
        : stream(file),
          text(how),
          board(settings.codePage),
          list(settings.echolistEncoding == EcholistEncoding::InCodePage ? settings.echolistCodePage
                                                                         : settings.codePage) {}
    DosFile* stream;
    EcholistText text;
    CodePage board{};
    CodePage list{};
    bool lineTooLong = false;
    bool begun = false;  // a character was read (a UTF-8 byte order mark before it is dropped)
};

// Reads the next entry's tag and description. False when only whitespace was
// left before the end of the echolist, and when a line longer than
// EcholistLineMaxLength bytes stopped the reading (lineTooLong). The lengths
// count characters, as they count bytes in code page 437: a tag longer than
// TagMaxLength is cut and the rest of its word dropped; a line whose rest runs
// past LineRestMaxLength characters keeps the first ones and the remainder is
// dropped, but the whole tag is kept in wholeTag (up to WholeTagMaxLength),
// and the whole tag and description as the echolist gives them in listTag and
// listDescription.
// A comment line (see CommentMark) is read whole and gives an entry
// with its tag and an empty description. In UTF-8 only the line end, the
// blanks (09h-0Dh, 20h) and a zero byte of the text itself count as such;
// every other character is its byte in the board's code page (the glyphs of
// 01h-1Fh and 7Fh too), one the code page lacks a '?'; so is each character
// of a list in another code page.
bool ReadEchoEntry(Echolist& echolist, EchoEntry& entry);
// A tag that begins with this is a comment: the rest of its line is dropped.
inline constexpr char CommentMark = ';';
// True for an entry ReadEchoEntry read as a comment line: it names no echo.
bool IsCommentEntry(const EchoEntry& entry);
// The tag zovek.ini's [names] knows the echo by: the whole tag, or for a tag
// with a character code page 437 lacks (which wholeTag holds as '?'), the tag
// in the echolist's own bytes.
const std::string& NamesKeyTag(const EchoEntry& entry);
// The base name zovek.ini's [names] gives the echo of this whole tag
// (compared a-z folded); null when it gives none.
const std::string* ChosenBaseName(const ChosenNames& names, const std::string& tag);
// Fills displayText, baseName, recordDescription and basePath. The base name
// is the one names ([names]) gives the echo (NamesKeyTag) when it gives one,
// else the tag's first characters less the strip set.
void DeriveEntryNames(EchoEntry& entry, const char* messageBaseDirectory, const ChosenNames& names);
// The record's base name: baseName upper-cased (a-z) in place, the step after
// the name checks of MAREAS.IDX and MAREAS.DAT (the base files keep the tag's
// case, as basePath has it).
void UpperCaseBaseName(EchoEntry& entry);
// True when the (upper-case) base name names a DOS device.
bool IsReservedDeviceName(const char* baseName);

bool IsTextWhitespace(unsigned char byte);
// Remove trailing, respectively leading, whitespace in place; null stays null.
char* TrimRight(char* text);
char* TrimLeft(char* text);
// Remove in place every character of set from text; null text or set: no change.
void RemoveCharacters(char* text, const char* set);
