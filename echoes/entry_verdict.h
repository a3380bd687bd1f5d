// What the run does with one echolist entry, and why: the one decision the
// run and zovekcfg's preview share.
#pragma once

#include "echoes/echo_entry.h"
#include "msgbase/base_formats.h"
#include "platform/tag_selection.h"

struct DosFile;

enum class EntryVerdict {
    Comment,           // a comment line: no echo at all
    Add,               // a new area
    SkipIndexed,       // its base name is listed in MAREAS.IDX
    SkipInAreasFile,   // ... is held by a record of MAREAS.DAT
    SkipAddedEarlier,  // ... was added earlier in this echolist
    SkipDevice,        // ... is a DOS device name
    SkipNoBaseName,    // the tag leaves no base name
    SkipNotSelected,   // zovek.ini's [select] does not want the tag
};

// Judge the entry ReadEchoEntry just gave: derive its names (comments aside);
// an entry the selection does not want is skipped before its name is looked
// at, so that it holds no name for a later entry. Then both checks, the index
// first, as the run always does; the device check is made on the base name
// upper-cased for the record.
EntryVerdict JudgeEntry(DosFile* indexStream, EchoEntry& entry, const char* messageBaseDirectory,
                        const TagSelection& selection);

// The reason of a skip for a person ("listed in MAREAS.IDX"); null for
// Add and Comment.
const char* SkipReason(EntryVerdict verdict);
// Its word for a program ("indexed", as preview --json gives it); null for Add
// and Comment.
const char* SkipCode(EntryVerdict verdict);

// The message base an added area gets, as the loaded configuration says:
// createBases 1 and a baseFormat of the formats table (the whole 16-bit
// value); null for no base files at all.
const BaseFormatInfo* CreatedBaseFormat();
// The limits its bases get, as the loaded default.dat says.
BaseLimits ConfiguredBaseLimits();
