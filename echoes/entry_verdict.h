// What the run does with one echolist entry, and why: the one decision the
// run and zovekcfg's preview share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "echoes/echo_entry.h"
#include "echoes/installation.h"
#include "msgbase/base_formats.h"

struct DosFile;

enum class EntryVerdict {
    Comment,              // a comment line: no echo at all
    Add,                  // a new area
    SkipIndexed,          // its base name is listed in MAREAS.IDX
    SkipInAreasFile,      // ... is held by a record of MAREAS.DAT
    SkipAddedEarlier,     // ... was added earlier in this echolist
    SkipDevice,           // ... is a DOS device name
    SkipNoBaseName,       // the tag leaves no base name
    SkipDosName,          // its base name holds a byte DOS does not allow in a file name
    SkipOutsideCodePage,  // a character of the tag (UTF-8) that code page 437 lacks
    SkipNotSelected,      // zovek.ini's [select] does not want the tag
    SkipOtherNetwork,     // an area of another network carries its tag
};

// Judge the entry ReadEchoEntry just gave: derive its names (comments aside);
// an entry the selection does not want is skipped before its name is looked
// at, so that it holds no name for a later entry. With a network in force, an
// entry whose tag an area of another network carries is skipped next: a
// tosser keys its areas by tag, and one area for both would carry one
// network's mail into the other. Then both checks, the index first, as the
// run always does; the device check is made on the base name upper-cased for
// the record.
// The names taken are installation's, its base directory the one the entry's
// base path is made in, its settings the [names] and [select] that apply.
EntryVerdict JudgeEntry(LoadedInstallation& installation, DosFile* indexStream, EchoEntry& entry);

// The loop over an echolist, one for the run and its preview: each entry
// read into entry and judged as above (comment lines too), and its verdict
// handed to take, which does what the run (appending) or the preview
// (reporting) does with it, and returns false to stop the loop there.
template <typename Take>
void JudgeEachEntry(LoadedInstallation& installation, Echolist& echolist, DosFile* indexStream,
                    EchoEntry& entry, Take&& take) {
    while (ReadEchoEntry(echolist, entry)) {
        if (!take(JudgeEntry(installation, indexStream, entry))) {
            return;
        }
    }
}

// True for the skips of a base name that something holds: SkipIndexed,
// SkipInAreasFile, SkipAddedEarlier.
bool IsNameTaken(EntryVerdict verdict);

// What holds the base name of an entry skipped because the name is taken.
struct NameHolder {
    uint32_t areaNumber = 0;    // SkipInAreasFile: the area of MAREAS.DAT (1 is the first)
    std::string description;    // ... and its description
    std::string earlierTag;     // SkipAddedEarlier: the echo of this list added under it
    bool journalKnows = false;  // SkipIndexed, SkipInAreasFile: an earlier run added it
    std::string journalTag;     // ... for this echo (code page 437)
    bool sameEcho = false;      // ... whose tag is the entry's, a-z folded
    std::string network;        // SkipOtherNetwork: the network whose area carries the tag
    std::string networkBase;    // ... and that area's base name
};

// The tag an earlier run added an area under a base name for, as the run
// journal tells (UTF-8 with *utf8, else code page 437); false when it tells
// none. Given by the programs that read the journal (empty: none is asked).
using EarlierTagLookup = std::function<bool(const char* baseName, std::string* tag, bool* utf8)>;

// What holds the name of an entry JudgeEntry skipped with verdict in
// installation (empty for the other verdicts); asked only of a skip, and of
// earlierTags for what an earlier run added.
NameHolder HolderOfName(const LoadedInstallation& installation, const EchoEntry& entry,
                        EntryVerdict verdict, const EarlierTagLookup& earlierTags);
// The whole reason of a skip for a person: SkipReason's words, then what
// holds the name ("listed in MAREAS.IDX, added by an earlier run for
// FIDO.CHAT, the same echo") or the tag ("an area of network FIDONET carries
// its tag (base GENERAL)"); empty for Add and Comment.
std::string SkipReasonText(EntryVerdict verdict, const NameHolder& holder);

// The reason of a skip for a person ("listed in MAREAS.IDX"); null for
// Add and Comment.
const char* SkipReason(EntryVerdict verdict);
// Its word for a program ("indexed", as preview --json gives it); null for Add
// and Comment.
const char* SkipCode(EntryVerdict verdict);

// The message base an added area gets, as the loaded configuration says:
// createBases 1 and a baseFormat of the formats table (the whole 16-bit
// value); null for no base files at all.
const BaseFormatInfo* CreatedBaseFormat(const Configuration& config);
// The limits its bases get, as the loaded default.dat says.
BaseLimits ConfiguredBaseLimits(const Configuration& config);
