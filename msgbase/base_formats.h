// The message base formats Zovek creates: the code default.dat's baseFormat
// holds, the name the sysop uses, the files of a base by role in the order
// they are created, and the function that creates one. Everything that names
// a format (the run, zovekcfg, the tests) reads this one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint16_t BaseFormatNone = 0;
inline constexpr uint16_t BaseFormatJam = 1;
inline constexpr uint16_t BaseFormatSquish = 2;

inline constexpr size_t BaseFilesMost = 5;
// What the sysop types for no message base files at all.
inline constexpr char BaseFormatNoneName[] = "none";

// What a file of a base is for. A JAM base is its header, text, index and
// lastread files; a Squish base its data, index and lastread files; either
// has the two-byte .MSI file.
enum class BaseFileRole { Header, Text, Index, LastRead, Data, Msi };

struct BaseFile {
    BaseFileRole role;
    const char* extension;  // as DOS names it, upper case
};

// What a creation is given beyond the base's path: the limits a Squish base
// keeps in its header (default.dat's maxMessages and maxDays). A JAM base has
// none.
struct BaseLimits {
    int16_t maxMessages;
    uint16_t maxDays;
};

// What a creation gives: Ready when the base is there (every file of it
// made now, or one of them found existing and the base left as it was),
// Failed when a file could not be made (message_base.h says more).
enum class BaseOutcome { Ready, Failed };

// How the extensions of new base files are written: as DOS names them (upper
// case, the format table's names) or in lower case, the only names the native
// tossers and readers of the host open (zovek.ini's [bases] extensions). Only
// creation follows it: a base whose files exist in either case is found as
// before (names match case-blind).
enum class ExtensionCase { Dos, Lower };

struct BaseCreationReport;
// Creates an empty base at basePath, its files' extensions in extensions.
using BaseCreator = BaseOutcome (*)(const char* basePath, const BaseLimits& limits,
                                    BaseCreationReport* report, ExtensionCase extensions);

BaseOutcome CreateJamBase(const char* basePath, const BaseLimits& limits = {},
                          BaseCreationReport* report = nullptr,
                          ExtensionCase extensions = ExtensionCase::Dos);
BaseOutcome CreateSquishBase(const char* basePath, const BaseLimits& limits,
                             BaseCreationReport* report = nullptr,
                             ExtensionCase extensions = ExtensionCase::Dos);

struct BaseFormatInfo {
    uint16_t code;
    const char* name;   // as the sysop types it and the journal records it
    const char* title;  // as a listing shows it
    size_t fileCount;
    BaseFile files[BaseFilesMost];  // in the order they are created
    BaseCreator create;
};

inline constexpr BaseFormatInfo BaseFormats[] = {
    {.code = BaseFormatJam,
     .name = "jam",
     .title = "JAM",
     .fileCount = 5,
     .files = {{BaseFileRole::Text, ".JDT"},
               {BaseFileRole::Index, ".JDX"},
               {BaseFileRole::Msi, ".MSI"},
               {BaseFileRole::Header, ".JHR"},
               {BaseFileRole::LastRead, ".JLR"}},
     .create = CreateJamBase},
    {.code = BaseFormatSquish,
     .name = "squish",
     .title = "Squish",
     .fileCount = 4,
     .files = {{BaseFileRole::LastRead, ".SQL"},
               {BaseFileRole::Index, ".SQI"},
               {BaseFileRole::Msi, ".MSI"},
               {BaseFileRole::Data, ".SQD"}},
     .create = CreateSquishBase},
};

// The place of role among the files of format, in creation order; fileCount
// when the format has no such file.
constexpr size_t BaseFileIndex(const BaseFormatInfo& format, BaseFileRole role) {
    for (size_t i = 0; i < format.fileCount; ++i) {
        if (format.files[i].role == role) {
            return i;
        }
    }
    return format.fileCount;
}

// The format of a code or a name; null when there is none.
constexpr const BaseFormatInfo* FindBaseFormat(uint16_t code) {
    for (const BaseFormatInfo& format : BaseFormats) {
        if (format.code == code) {
            return &format;
        }
    }
    return nullptr;
}
constexpr const BaseFormatInfo* FindBaseFormat(std::string_view name) {
    for (const BaseFormatInfo& format : BaseFormats) {
        if (name == format.name) {
            return &format;
        }
    }
    return nullptr;
}
