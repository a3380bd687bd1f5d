/*
 * Settles what becomes of one echolist entry and puts the answer into words. JudgeEntry runs its
 * checks in a fixed order and returns the first verdict that applies. HolderOfName takes that
 * verdict with the same entry, so it has to run after JudgeEntry has derived the names and before
 * the entry is read over. SkipReasonText joins the table's words for the verdict to what
 * HolderOfName found. The closing functions read from the configuration what message base an added
 * area gets.
 */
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
// Add and Comment have no row, and the null FindSkipText gives for them is how SkipReason and
// SkipCode say "not a skip". A new skip verdict needs a row here, or it would be taken for one of
// those two.
constexpr SkipText SkipTexts[] = {
    {EntryVerdict::SkipIndexed, "indexed", "listed in MAREAS.IDX"},
    {EntryVerdict::SkipInAreasFile, "inAreasFile", "already in MAREAS.DAT"},
    {EntryVerdict::SkipAddedEarlier, "addedEarlier", "added earlier in this list"},
    {EntryVerdict::SkipDevice, "device", "a DOS device name"},
    {EntryVerdict::SkipNoBaseName, "noBaseName", "an empty base name"},
    {EntryVerdict::SkipDosName, "dosName", "a base name DOS cannot use"},
    {EntryVerdict::SkipOutsideCodePage, "notCodePage437",
     "its tag holds a character the board's code page lacks"},
    {EntryVerdict::SkipNotSelected, "notSelected", "not selected"},
    {EntryVerdict::SkipOtherNetwork, "otherNetwork", "an area of another network carries its tag"},
};

// Whether an area of a network other than the one in force carries the
// entry's tag: its network and base name.
bool CarriedByOtherNetwork(const LoadedInstallation& installation, const EchoEntry& entry,
                           std::string* network, std::string* baseName) {
    // The lookup may be an empty std::function, and calling that would throw, so it is tested
    // first. The tag goes in as the list gave it, with a flag saying whether it is UTF-8.
    return !installation.network.empty() && installation.otherNetworks &&
           installation.otherNetworks(entry.listTag, entry.listText == EcholistText::Utf8, network,
                                      baseName);
}

const SkipText* FindSkipText(EntryVerdict verdict) {
    for (const SkipText& text : SkipTexts) {
        if (text.verdict == verdict) {
            return &text;
        }
    }
    return nullptr;
}

}  // namespace

EntryVerdict JudgeEntry(LoadedInstallation& installation, DosFile* indexStream, EchoEntry& entry) {
    if (IsCommentEntry(entry)) {
        return EntryVerdict::Comment;
    }
    const ChosenNames& names = installation.settings.names;
    DeriveEntryNames(entry, installation.config.messageBaseDirectory, names);
    if (!IsTagSelected(installation.selection, entry.tag)) {
        // The early returns upper-case the name too, so every entry but a comment leaves here with
        // its base name in the record's form.
        UpperCaseBaseName(entry);
        return EntryVerdict::SkipNotSelected;
    }
    std::string network;
    std::string networkBase;
    // The two strings are dropped here; HolderOfName asks again when the reason is to be told.
    if (CarriedByOtherNetwork(installation, entry, &network, &networkBase)) {
        UpperCaseBaseName(entry);
        return EntryVerdict::SkipOtherNetwork;
    }
    // Both checks always run, the device check on the record's upper-case name.
    const NameTaken taken = TakenBy(installation.config.areaFile, indexStream, entry.baseName);
    // This has to stay after TakenBy, which is given the name in the case DeriveEntryNames left
    // it, and before the device check.
    UpperCaseBaseName(entry);
    const bool reserved = IsReservedDeviceName(entry.baseName);
    // A tag that is not the echo's own (a '?' stands in it) names no area,
    // unless [names] gives the echo, by its own tag, the base name to go by.
    if (entry.tagOutsideCodePage && ChosenBaseName(names, NamesKeyTag(entry)) == nullptr) {
        return EntryVerdict::SkipOutsideCodePage;
    }
    // A name no DOS program could open is no name to check at all.
    if (HoldsDosRefusedByte(entry.baseName)) {
        return EntryVerdict::SkipDosName;
    }
    // What was found above is reported only now, so an unusable tag or name outranks a taken one,
    // and a taken name outranks a device name.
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

bool IsNameTaken(EntryVerdict verdict) {
    return verdict == EntryVerdict::SkipIndexed || verdict == EntryVerdict::SkipInAreasFile ||
           verdict == EntryVerdict::SkipAddedEarlier;
}

// Fills just the fields that belong to the verdict and leaves the others at their defaults, which
// SkipReasonText reads as nothing to add.
NameHolder HolderOfName(const LoadedInstallation& installation, const EchoEntry& entry,
                        EntryVerdict verdict, const EarlierTagLookup& earlierTags) {
    const AreaFile& file = installation.config.areaFile;
    NameHolder holder;
    if (verdict == EntryVerdict::SkipOtherNetwork) {
        CarriedByOtherNetwork(installation, entry, &holder.network, &holder.networkBase);
        return holder;
    }
    if (verdict == EntryVerdict::SkipAddedEarlier) {
        holder.earlierTag = TagAddedUnder(file, entry.baseName);
        return holder;
    }
    if (verdict != EntryVerdict::SkipIndexed && verdict != EntryVerdict::SkipInAreasFile) {
        return holder;
    }
    // An indexed name has no record to look up here, so areaNumber stays 0 and the reason names no
    // area.
    if (verdict == EntryVerdict::SkipInAreasFile) {
        const AreaInFile area = AreaInFileHolding(file, entry.baseName);
        holder.areaNumber = area.number;
        holder.description = area.description;
    }
    std::string listed;
    bool utf8 = false;
    if (earlierTags && earlierTags(entry.baseName, &listed, &utf8)) {
        holder.journalKnows = true;
        // Turning UTF-8 into board bytes loses detail: two tags that differ only in a character
        // the page lacks both get '?' there and would look equal. So this form is compared, with
        // wholeTag, only when one tag is UTF-8 and the other is not.
        holder.journalTag =
            utf8 ? BoardBytesOfUtf8(listed, installation.settings.codePage) : listed;
        // Tags of the same text are compared as the lists give them.
        holder.sameEcho = utf8 == (entry.listText == EcholistText::Utf8)
                              ? FoldedTag(listed) == FoldedTag(entry.listTag)
                              : FoldedTag(holder.journalTag) == FoldedTag(entry.wholeTag);
    }
    return holder;
}

// For SkipInAreasFile with area 12, description "Chat" and a journal tag FIDO.CHAT of the same
// echo, the parts add up to "already in MAREAS.DAT, area 12 (Chat), added by an earlier run for
// FIDO.CHAT, the same echo".
std::string SkipReasonText(EntryVerdict verdict, const NameHolder& holder) {
    const char* reason = SkipReason(verdict);
    if (reason == nullptr) {
        return std::string();
    }
    // This sentence replaces the table's words instead of adding to them; without a network name
    // the general words serve.
    if (verdict == EntryVerdict::SkipOtherNetwork && !holder.network.empty()) {
        return "an area of network " + holder.network + " carries its tag (base " +
               holder.networkBase + ")";
    }
    std::string text = reason;
    if (verdict == EntryVerdict::SkipInAreasFile && holder.areaNumber != 0) {
        text += ", area " + std::to_string(holder.areaNumber);
        if (!holder.description.empty()) {
            text += " (" + holder.description + ")";
        }
    }
    if (verdict == EntryVerdict::SkipAddedEarlier && !holder.earlierTag.empty()) {
        text += ", by " + holder.earlierTag;
    }
    if (holder.journalKnows) {
        text += ", added by an earlier run for " + holder.journalTag +
                (holder.sameEcho ? ", the same echo" : ", a different echo");
    }
    return text;
}

// The pointer is to a string literal, so it stays valid for the whole run and is not to be freed.
const char* SkipReason(EntryVerdict verdict) {
    const SkipText* text = FindSkipText(verdict);
    return text != nullptr ? text->reason : nullptr;
}

const char* SkipCode(EntryVerdict verdict) {
    const SkipText* text = FindSkipText(verdict);
    return text != nullptr ? text->code : nullptr;
}

// Only a createBases of exactly 1 reaches the format lookup; 2 means no bases, just as 0 does.
const BaseFormatInfo* CreatedBaseFormat(const Configuration& config) {
    if (config.mainConfig.createBases != CreateBasesOn) {
        return nullptr;
    }
    return FindBaseFormat(config.defaultsConfig.baseFormat);
}

// The values go in by position, so their order must follow that of BaseLimits.
BaseLimits ConfiguredBaseLimits(const Configuration& config) {
    return {config.defaultsConfig.maxMessages, config.defaultsConfig.maxDays};
}
