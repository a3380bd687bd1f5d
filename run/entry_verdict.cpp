/*
 * Decides what happens to one echolist entry, words the reason for a skip, and looks up the format
 * for new message bases. JudgeEntry also fills in the entry's derived names, which the caller goes
 * on to use when it appends the area.
 */
#include "run/entry_verdict.h"

#include "areas/area_config.h"
#include "areas/area_file.h"

namespace {

constexpr uint16_t CreateBasesOn = 1;

}  // namespace

EntryVerdict JudgeEntry(DosFile* indexStream, EchoEntry& entry, const char* messageBaseDirectory) {
    if (IsCommentEntry(entry)) {
        return EntryVerdict::Comment;
    }
    DeriveEntryNames(entry, messageBaseDirectory);
    // Both checks always run: the second upper-cases the base name.
    const NameTaken taken = TakenBy(indexStream, entry.baseName);
    // Runs after DeriveEntryNames has built basePath, so the path keeps the tag's own case while
    // baseName becomes upper case. A name that is both taken and reserved is reported as taken.
    const int reserved = IsReservedDeviceName(entry.baseName);
    switch (taken) {
        case NameTaken::InIndex:
            return EntryVerdict::SkipIndexed;
        case NameTaken::InAreasFile:
            return EntryVerdict::SkipInAreasFile;
        case NameTaken::AddedEarlier:
            return EntryVerdict::SkipAddedEarlier;
        case NameTaken::No:
            break;
    }
    if (reserved != 0) {
        return EntryVerdict::SkipDevice;
    }
    // A tag of strip-set characters leaves no name to file the area under.
    if (entry.baseName[0] == '\0') {
        return EntryVerdict::SkipNoBaseName;
    }
    return EntryVerdict::Add;
}

const char* SkipReason(EntryVerdict verdict) {
    switch (verdict) {
        case EntryVerdict::SkipIndexed:
            return "listed in MAREAS.IDX";
        case EntryVerdict::SkipInAreasFile:
            return "already in MAREAS.DAT";
        case EntryVerdict::SkipAddedEarlier:
            return "added earlier in this list";
        case EntryVerdict::SkipDevice:
            return "a DOS device name";
        case EntryVerdict::SkipNoBaseName:
            return "an empty base name";
        case EntryVerdict::Add:
        case EntryVerdict::Comment:
            break;
    }
    // Add and Comment are not skips, so they have no reason text and callers must expect null.
    return nullptr;
}

const BaseFormatInfo* CreatedBaseFormat() {
    // Any value but 1 counts as off. The run treats null as no base to make, not as a failure.
    if (mainConfig.createBases != CreateBasesOn) {
        return nullptr;
    }
    return FindBaseFormat(defaultsConfig.baseFormat);
}
