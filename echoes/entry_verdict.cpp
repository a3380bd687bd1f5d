#include "echoes/entry_verdict.h"

#include "areas/area_config.h"
#include "areas/area_file.h"

namespace {

constexpr uint16_t CreateBasesOn = 1;

// Each skip's word for a program and its reason for a person.
struct SkipText {
    EntryVerdict verdict;
    const char* code;
    const char* reason;
};
constexpr SkipText SkipTexts[] = {
    {EntryVerdict::SkipIndexed, "indexed", "listed in MAREAS.IDX"},
    {EntryVerdict::SkipInAreasFile, "inAreasFile", "already in MAREAS.DAT"},
    {EntryVerdict::SkipAddedEarlier, "addedEarlier", "added earlier in this list"},
    {EntryVerdict::SkipDevice, "device", "a DOS device name"},
    {EntryVerdict::SkipNoBaseName, "noBaseName", "an empty base name"},
    {EntryVerdict::SkipNotSelected, "notSelected", "not selected"},
};

const SkipText* FindSkipText(EntryVerdict verdict) {
    for (const SkipText& text : SkipTexts) {
        if (text.verdict == verdict) {
            return &text;
        }
    }
    return nullptr;
}

}  // namespace

EntryVerdict JudgeEntry(DosFile* indexStream, EchoEntry& entry, const char* messageBaseDirectory,
                        const TagSelection& selection) {
    if (IsCommentEntry(entry)) {
        return EntryVerdict::Comment;
    }
    DeriveEntryNames(entry, messageBaseDirectory);
    if (!IsTagSelected(selection, entry.tag)) {
        UpperCaseBaseName(entry);
        return EntryVerdict::SkipNotSelected;
    }
    // Both checks always run, the device check on the record's upper-case name.
    const NameTaken taken = TakenBy(indexStream, entry.baseName);
    UpperCaseBaseName(entry);
    const bool reserved = IsReservedDeviceName(entry.baseName);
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
    if (reserved) {
        return EntryVerdict::SkipDevice;
    }
    // A tag of strip-set characters leaves no name to file the area under.
    if (entry.baseName[0] == '\0') {
        return EntryVerdict::SkipNoBaseName;
    }
    return EntryVerdict::Add;
}

const char* SkipReason(EntryVerdict verdict) {
    const SkipText* text = FindSkipText(verdict);
    return text != nullptr ? text->reason : nullptr;
}

const char* SkipCode(EntryVerdict verdict) {
    const SkipText* text = FindSkipText(verdict);
    return text != nullptr ? text->code : nullptr;
}

const BaseFormatInfo* CreatedBaseFormat() {
    if (mainConfig.createBases != CreateBasesOn) {
        return nullptr;
    }
    return FindBaseFormat(defaultsConfig.baseFormat);
}

BaseLimits ConfiguredBaseLimits() {
    return {defaultsConfig.maxMessages, defaultsConfig.maxDays};
}
