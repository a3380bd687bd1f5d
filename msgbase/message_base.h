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

// How the extensions of new base files are written: as DOS names them (upper
// case, the format table's names) or in lower case, the only names the native
// tossers and readers of the host open. Only creation follows it: a base whose
// files exist in either case is found as before (names match case-blind).
enum class ExtensionCase { Dos, Lower };
// Dos at program start.
void SetBaseExtensionCase(ExtensionCase extensionCase);
ExtensionCase BaseExtensionCase();

// The creators of the formats table, CreateJamBase and CreateSquishBase (its
// header declares them), give Ready when every file of the base was created,
// or when a file of the base exists already (an existing base is never
// touched); Failed when a file could not be created, written or closed, after
// the files this call created are removed. report, when given, says what was made or what
// failed.

// The files of a base of format at basePath ("%s.JDT" ...), in creation order.
std::vector<std::string> BaseFileNames(const BaseFormatInfo& format, const std::string& basePath);
// Those of names that exist already, in order. When any does, a creation
// leaves the whole base as it is and still gives Ready.
std::vector<std::string> ExistingBaseFiles(const std::vector<std::string>& names);

// The FNV-1a hash (64 bits) of bytes, as BaseFileMade gives it.
uint64_t BaseFileHash(const void* bytes, size_t size);
