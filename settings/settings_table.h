// The sections and keys of zovek.ini, each written once: the table the reader
// takes the file by and zovekcfg's editor writes it by. A section is one of
// one word ([bases]) or a kind of named ones ([KIND NAME], one section per
// name); its keys are words of their own (extensions = ...) or a form any key
// of the section takes (a drive letter, an echo's tag), each with the kind of
// its value, whether it may stand on several lines, the value in force
// without it, and the words a value of a few choices is one of.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

inline constexpr char HostSettingsFileName[] = "zovek.ini";

// The words of the file: the sections', the keys' and the values of keys that
// take one of a few words.
inline constexpr char SectionDrives[] = "drives";
inline constexpr char SectionBases[] = "bases";
inline constexpr char SectionNames[] = "names";
inline constexpr char SectionSelect[] = "select";
inline constexpr char SectionEcholist[] = "echolist";
inline constexpr char SectionBoard[] = "board";
inline constexpr char SectionNetwork[] = "network";
inline constexpr char KeyExtensions[] = "extensions";
inline constexpr char ExtensionsDos[] = "dos";
inline constexpr char ExtensionsLower[] = "lower";
inline constexpr char KeyEncoding[] = "encoding";
inline constexpr char EncodingAuto[] = "auto";
inline constexpr char EncodingCp437[] = "cp437";
inline constexpr char EncodingUtf8[] = "utf-8";
// The board's code page: 437, 850, 866, ... (or cp866), as [board] and a
// network section take it.
inline constexpr char KeyCodePage[] = "codepage";
inline constexpr char KeyOnly[] = "only";
inline constexpr char KeyExcept[] = "except";
// The keys of a [network NAME] section beside only and except.
inline constexpr char KeyEcholist[] = "echolist";
inline constexpr char KeyAka[] = "aka";
inline constexpr char KeyUplink[] = "uplink";
inline constexpr char KeyAreafixPasswordFile[] = "areafix-password-file";
inline constexpr char KeyPacketPasswordFile[] = "packet-password-file";
inline constexpr char KeyDefaults[] = "defaults";
inline constexpr char KeyName[] = "name";

// A section of one word, or a kind of sections each with a name after the
// kind's word ("[network FIDONET]").
enum class SectionKind { Single, Named };

// The keys a section takes: a word of its own, or any key of a form.
enum class KeyForm {
    Word,         // the key's own word
    DriveLetter,  // A to Z, either case
    EchoTag,      // an echo's whole tag
};

enum class ValueKind {
    HostDirectory,  // a host directory
    Choice,         // one of the key's words
    BaseName,       // a DOS base name: 1 to 8 characters, none of the strip set
    Patterns,       // shell-style patterns of printable ASCII, blank-separated
    File,           // a file: a path, relative to the directory of zovek.ini
    Address,        // a FidoNet address ZONE:NET/NODE[.POINT]
    TagAndName,     // an echo's whole tag, blanks, and its base name (as BaseName)
    CodePage,       // a DOS code page the C library knows: 866 or cp866
};

// One of the words a Choice key takes, and what zovekcfg writes above a key
// it sets to it, a comment line each (none when empty).
struct SettingWord {
    const char* word;
    std::span<const char* const> comment;
};

struct SettingKey {
    const char* name;  // the key's word; with another form, what a key of it stands for
    KeyForm form;
    ValueKind value;
    bool repeatable;                     // on several lines, each adding its values
    std::span<const SettingWord> words;  // with Choice, the first the one in force without it
    const char* comment;                 // what the key says, for the sysop
};

struct SettingSection {
    const char* name;  // its word, or the kind's
    SectionKind kind;
    std::span<const SettingKey> keys;
    const char* comment;
};

// Every section zovek.ini holds, in the order the file's problems list them.
std::span<const SettingSection> SettingSections();

// The section a header names among sections ("Bases" finds [bases]; "network
// FIDO" a named kind network, with *name FIDO), null when none does.
const SettingSection* FindSettingSection(std::span<const SettingSection> sections,
                                         std::string_view header, std::string* name = nullptr);
// The key of section that key is: its own word (either case), else the one
// key of another form the section has; null when neither.
const SettingKey* FindSettingKey(const SettingSection& section, std::string_view key);
// A Choice key's word that value is (either case); null when none.
const SettingWord* FindSettingWord(const SettingKey& key, std::string_view value);

// "[drives], [bases], [names], [select], [echolist] or [network NAME]", with
// lastJoin ("and", "or") before the last.
std::string SettingSectionList(const char* lastJoin);
// "a, b or c": the items joined by commas, lastJoin before the last.
std::string ListedWords(std::span<const std::string> items, const char* lastJoin);
