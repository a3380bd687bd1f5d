/*
 * Holds the grammar of the settings file as constant tables: word lists hang off keys, keys off
 * sections, and one array ties the sections together. The lookups go down the same levels, from a
 * header to its section, from a key to its entry and from a value to its word, each giving a
 * pointer into the table or null. They only match text; whether a drive letter, tag or name is
 * well formed is not checked here. The remaining functions turn names into lists for messages.
 */
#include "settings/settings_table.h"

#include <iterator>
#include <vector>

#include "host/ascii.h"

namespace {

// Each element is one whole line and carries its own semicolon, so a line added here needs one too
// or it would not read as a comment.
constexpr const char* LowerExtensionsComment[] = {
    "; Native tossers and readers (crashmail, Husky's tools, jamnntpd) open a",
    "; message base's files by lower-case names only (NAME.jhr); a DOS emulator",
    "; finds lower-case host files under their DOS names all the same.",
};
constexpr const char* DosExtensionsComment[] = {
    "; Message base files as DOS names them (NAME.JHR). Native tossers and",
    "; readers (crashmail, Husky's tools, jamnntpd) open lower-case names only:",
    "; extensions = lower makes those.",
};

// The order matters: the first word is the one in force when the key is absent, so dos must stay
// ahead of lower.
constexpr SettingWord ExtensionsWords[] = {
    {ExtensionsDos, DosExtensionsComment},
    {ExtensionsLower, LowerExtensionsComment},
};
// Not the full set of accepted values: the key also takes other code pages such as cp866, which
// have no entry here. The empty braces mean that no comment lines go with the word.
constexpr SettingWord EncodingWords[] = {
    {EncodingAuto, {}},
    {EncodingCp437, {}},
    {EncodingUtf8, {}},
};

// X only stands for a letter in descriptions. The lookup goes by the DriveLetter form and never
// compares a key with this name.
constexpr SettingKey DrivesKeys[] = {
    {"X",
     KeyForm::DriveLetter,
     ValueKind::HostDirectory,
     false,
     {},
     "the host directory drive X: is, as ZOVEK_DRIVE_X takes it (which wins over it)"},
};
constexpr SettingKey BasesKeys[] = {
    {KeyExtensions, KeyForm::Word, ValueKind::Choice, false, ExtensionsWords,
     "the letter case of new message base files' extensions"},
};
constexpr SettingKey NamesKeys[] = {
    {"TAG",
     KeyForm::EchoTag,
     ValueKind::BaseName,
     false,
     {},
     "the base name of the echo of that whole tag (a-z folded)"},
};
constexpr SettingKey SelectKeys[] = {
    {KeyOnly,
     KeyForm::Word,
     ValueKind::Patterns,
     true,
     {},
     "only the echoes whose tag matches one of these (without it: every echo)"},
    {KeyExcept,
     KeyForm::Word,
     ValueKind::Patterns,
     true,
     {},
     "and none whose tag matches one of these"},
};
constexpr SettingKey EcholistKeys[] = {
    {KeyEncoding, KeyForm::Word, ValueKind::Choice, false, EncodingWords,
     "how an echolist's bytes are read: judged, code page 437, UTF-8, or another code page "
     "(cp866)"},
};
constexpr SettingKey BoardKeys[] = {
    {KeyCodePage,
     KeyForm::Word,
     ValueKind::CodePage,
     false,
     {},
     "the code page of Telegard's text (437 without it): 850, 866, ..."},
};

// A network's own settings: where its list and its links are, and what of the
// installation's it sets for itself. Passwords stand in files of their own,
// never here: zovek.ini is read by everyone who may read the installation.
constexpr SettingKey NetworkKeys[] = {
    {KeyEcholist,
     KeyForm::Word,
     ValueKind::File,
     false,
     {},
     "the network's echolist, as zovek takes its argument"},
    {KeyAka, KeyForm::Word, ValueKind::Address, false, {}, "this node's address in the network"},
    {KeyUplink,
     KeyForm::Word,
     ValueKind::Address,
     true,
     {},
     "an uplink of the network (the first takes the AreaFix requests)"},
    {KeyAreafixPasswordFile,
     KeyForm::Word,
     ValueKind::File,
     false,
     {},
     "the file whose first line is the AreaFix password of the uplink"},
    {KeyPacketPasswordFile,
     KeyForm::Word,
     ValueKind::File,
     false,
     {},
     "the file whose first line is the packet password of the link with the uplink"},
    {KeyDefaults,
     KeyForm::Word,
     ValueKind::File,
     false,
     {},
     "the network's own default.dat: the values and the message base directory of its areas"},
    {KeyOnly,
     KeyForm::Word,
     ValueKind::Patterns,
     true,
     {},
     "only the echoes whose tag matches one of these, in place of [select]'s only"},
    {KeyExcept,
     KeyForm::Word,
     ValueKind::Patterns,
     true,
     {},
     "none whose tag matches one of these, in place of [select]'s except"},
    {KeyName,
     KeyForm::Word,
     ValueKind::TagAndName,
     true,
     {},
     "TAG NAME: the base name of the echo of that whole tag, before [names]' own"},
    {KeyCodePage,
     KeyForm::Word,
     ValueKind::CodePage,
     false,
     {},
     "the code page of the network's areas' text, in place of [board]'s"},
};

// The spans point at the arrays above, which have static storage, so entries handed out stay valid
// for the whole run. The order here is the order in which SettingSectionList names the sections.
constexpr SettingSection Sections[] = {
    {SectionDrives, SectionKind::Single, DrivesKeys, "which host directory each DOS drive is"},
    {SectionBases, SectionKind::Single, BasesKeys, "how new message bases are made"},
    {SectionNames, SectionKind::Single, NamesKeys, "base names chosen for echoes"},
    {SectionSelect, SectionKind::Single, SelectKeys, "the echoes the sysop wants"},
    {SectionEcholist, SectionKind::Single, EcholistKeys, "how echolists are read"},
    {SectionBoard, SectionKind::Single, BoardKeys, "the board's own text"},
    {SectionNetwork, SectionKind::Named, NetworkKeys, "one message network the board is in"},
};

constexpr char NameBlanks[] = " \t";

}  // namespace

std::span<const SettingSection> SettingSections() {
    return Sections;
}

// With "network  FIDO" the first blank is at 7 and the name starts at 9, so word is "network" and
// *name becomes "FIDO". Everything after the blanks is taken, inner blanks included. On null,
// *name is left untouched.
const SettingSection* FindSettingSection(std::span<const SettingSection> sections,
                                         std::string_view header, std::string* name) {
    const size_t blank = header.find_first_of(NameBlanks);
    const std::string_view word = header.substr(0, blank);
    const size_t named = blank == std::string_view::npos
                             ? std::string_view::npos
                             : header.find_first_not_of(NameBlanks, blank);
    for (const SettingSection& section : sections) {
        const bool takesName = section.kind == SectionKind::Named;
        // A bare "network" and a "bases X" both find nothing: a named kind needs a name, and a
        // single section must not have one.
        if (takesName != (named != std::string_view::npos)) {
            continue;
        }
        // A single section is compared by the whole header, so a trailing blank in it would
        // prevent the match.
        if (SameIgnoringCase(takesName ? word : header, section.name)) {
            if (name != nullptr) {
                *name = takesName ? std::string(header.substr(named)) : std::string();
            }
            return &section;
        }
    }
    return nullptr;
}

// In [drives] any key at all, even "foo", yields the drive letter entry, so the caller must still
// check the key against the entry's form.
const SettingKey* FindSettingKey(const SettingSection& section, std::string_view key) {
    const SettingKey* other = nullptr;
    for (const SettingKey& known : section.keys) {
        if (known.form == KeyForm::Word && SameIgnoringCase(key, known.name)) {
            return &known;
        }
        // Remembered rather than returned, so that a key's own word wins wherever it stands in the
        // table.
        if (known.form != KeyForm::Word) {
            other = &known;
        }
    }
    return other;
}

// A key without words gives null for every value. Null for encoding does not by itself mean a bad
// value, since "cp866" is not among its words.
const SettingWord* FindSettingWord(const SettingKey& key, std::string_view value) {
    for (const SettingWord& word : key.words) {
        if (SameIgnoringCase(value, word.word)) {
            return &word;
        }
    }
    return nullptr;
}

std::string ListedWords(std::span<const std::string> items, const char* lastJoin) {
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // With "or", three items give "a, b or c" and two give "a or b"; a single item stands
            // alone and no items give an empty string.
            list += i + 1 == items.size() ? std::string(" ") + lastJoin + " " : ", ";
        }
        list += items[i];
    }
    return list;
}

std::string SettingSectionList(const char* lastJoin) {
    std::vector<std::string> names;
    for (const SettingSection& section : Sections) {
        const bool named = section.kind == SectionKind::Named;
        names.push_back(std::string("[") + section.name + (named ? " NAME]" : "]"));
    }
    return ListedWords(names, lastJoin);
}
