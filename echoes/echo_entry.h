// One echolist entry (BACKBONE.NA format: the area tag, blanks, a description)
// and the names derived from it: the display text, the record description,
// the message base name and the base path.
#pragma once

#include <cstddef>
#include <string>

#include "areas/area_records.h"
#include "platform/dos_name.h"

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
    std::string wholeTag;  // the tag as the echolist gives it (up to WholeTagMaxLength)
    char description[DescriptionMaxLength + 1];
    char displayText[DisplayTextMaxLength + 1];
    char recordDescription[RecordDescriptionMaxLength + 1];
    BaseName baseName;
    char basePath[BasePathMaxLength + 1];
};

// Reads the next entry's tag and description. False when only whitespace was
// left before the end of the echolist. A tag longer than TagMaxLength is cut
// and the rest of its word dropped; a line whose rest runs past
// LineRestMaxLength bytes keeps the first ones and the remainder is dropped.
// A comment line (see CommentMark) is read whole, however long, and gives
// an entry with its tag and an empty description.
bool ReadEchoEntry(DosFile* echolist, EchoEntry& entry);
// A tag that begins with this is a comment: the rest of its line is dropped.
inline constexpr char CommentMark = ';';
// True for an entry ReadEchoEntry read as a comment line: it names no echo.
bool IsCommentEntry(const EchoEntry& entry);
// Fills displayText, baseName, recordDescription and basePath. The base name
// is the one zovek.ini's [names] gives the whole tag when it gives one, else
// the tag's first characters less the strip set.
void DeriveEntryNames(EchoEntry& entry, const char* messageBaseDirectory);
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
