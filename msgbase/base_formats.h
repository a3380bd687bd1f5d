// The message base formats Zovek creates: the code default.dat's baseFormat
// holds, the name the sysop uses, and the files of a base in the order they
// are created. Everything that names a format (the run, zovekcfg, the tests)
// reads this one table.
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

struct BaseFormatInfo {
    uint16_t code;
    const char* name;   // as the sysop types it and the journal records it
    const char* title;  // as a listing shows it
    size_t fileCount;
    const char* extensions[BaseFilesMost];  // as DOS names them, upper case
};

inline constexpr BaseFormatInfo BaseFormats[] = {
    {BaseFormatJam, "jam", "JAM", 5, {".JDT", ".JDX", ".MSI", ".JHR", ".JLR"}},
    {BaseFormatSquish, "squish", "Squish", 4, {".SQL", ".SQI", ".MSI", ".SQD"}},
};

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
