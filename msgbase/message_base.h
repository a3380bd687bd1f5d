// Empty JAM and Squish message bases, and the two-byte .MSI file of either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/base_formats.h"
#include "platform/dos.h"

// One file a creation made: its extension as created, and the size and the
// FNV-1a hash of the bytes written into it (what an untouched base still
// holds).
struct BaseFileMade {
    std::string extension;
    uint32_t size;
    uint64_t hash;
};

// What one creation did: the files it made, in order (none when the base
// existed already or the creation failed), and on failure which file and why.
struct BaseCreationReport {
    std::vector<BaseFileMade> made;
    FileFailure failure;
};

// The creators of the formats table, CreateJamBase and CreateSquishBase (its
// header declares them), give Ready when every file of the base was created,
// or when a file of the base exists already (an existing base is never
// touched); Failed when a file could not be created, written or closed, after
// the files this call created are removed. report, when given, says what was made or what
// failed.

// The files of a base of format at basePath ("%s.JDT" ...), in creation order,
// their extensions in extensions.
std::vector<std::string> BaseFileNames(const BaseFormatInfo& format, const std::string& basePath,
                                       ExtensionCase extensions);
// Those of names that exist already, in order. When any does, a creation
// leaves the whole base as it is and still gives Ready.
std::vector<std::string> ExistingBaseFiles(const std::vector<std::string>& names);

// The FNV-1a hash (64 bits) of bytes, as BaseFileMade gives it.
uint64_t BaseFileHash(const void* bytes, size_t size);
