// Test fixtures: temporary directories, whole files as byte strings, and the
// binary records of a Telegard installation built in code.
//
// Every path an Installation gives is a host path ending in '/'. Directories
// written into zovek.dat, default.dat and CONFIG.TG are those same host paths
// (the DOS layer takes host paths as they are), or, with relativeDirectories,
// paths relative to the installation root, the directory a run starts in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "areas/area_records.h"

// A fresh directory under /tmp, its name holding up to 8 characters of label;
// the result ends in '/'. Short on purpose: its subdirectories must fit the
// 40-character directory fields of zovek.dat and default.dat.
std::string MakeTempDir(const std::string& label);
// Remove a file or a directory with everything in it; a missing path is fine.
void RemoveTree(const std::string& path);
// Make the current directory path; gives the previous one (to change back).
std::string ChangeDirectory(const std::string& path);

// Create or replace a file with exactly these bytes (fails the test otherwise).
void WriteFile(const std::string& path, const std::string& bytes);
// The whole file; an empty string for a missing file (see FileExists).
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// The raw bytes of a packed record.
template <class R>
std::string RecordBytes(const R& record) {
    static_assert(std::is_trivially_copyable_v<R>);
    std::string bytes(sizeof(R), '\0');
    std::memcpy(bytes.data(), &record, sizeof(R));
    return bytes;
}
// A record from the first sizeof(R) bytes at offset (missing bytes zero).
template <class R>
R RecordFromBytes(const std::string& bytes, size_t offset = 0) {
    static_assert(std::is_trivially_copyable_v<R>);
    R record;
    std::memset(&record, 0, sizeof(R));
    if (offset < bytes.size()) {
        size_t count = std::min(sizeof(R), bytes.size() - offset);
        std::memcpy(&record, bytes.data() + offset, count);
    }
    return record;
}

// zovek.dat: systemDirectory (cut to 40 characters, zero-terminated) and
// createBases; everything else zero.
MainConfig MakeMainConfig(const std::string& systemDirectory, uint16_t createBases);
// default.dat: baseDirectory and baseFormat; every other field zero.
DefaultsConfig MakeDefaultsConfig(const std::string& baseDirectory, uint16_t baseFormat);
// Copy text into a zero-terminated field of the program's files, cut so that
// the zero byte fits. For a field without a zero byte, memcpy directly.
void SetZeroTerminated(char* field, size_t fieldSize, const std::string& text);
template <size_t N>
void SetZeroTerminated(char (&field)[N], const std::string& text) {
    SetZeroTerminated(field, N, text);
}

// CONFIG.TG: 7076 bytes, dataPath length-prefixed at offset 2 (at most 255
// characters), every other byte zero.
std::string ConfigTgBytes(const std::string& dataPath);

// A MAREAS.DAT record: description and baseName length-prefixed (cut to their
// capacities), sequenceNumber; every other byte zero.
MessageAreaRecord MakeAreaRecord(const std::string& description, const std::string& baseName,
                                 uint32_t sequenceNumber);
// Put text into a length-prefixed field (cut to fieldSize - 1 characters);
// the bytes after the characters are left as they are.
void SetLengthPrefixed(char* field, size_t fieldSize, const std::string& text);
template <size_t N>
void SetLengthPrefixed(char (&field)[N], const std::string& text) {
    SetLengthPrefixed(field, N, text);
}
std::string AreaFileBytes(const std::vector<MessageAreaRecord>& records);
// The whole records of a MAREAS.DAT image (a trailing fragment is dropped).
std::vector<MessageAreaRecord> AreaRecordsFromBytes(const std::string& bytes);

// MAREAS.IDX: one 11-byte entry per name, length byte then the characters,
// zero-padded; names longer than 10 characters are cut to 10.
std::string IndexBytes(const std::vector<std::string>& names);
// One raw 11-byte entry with any length byte (also beyond 10) and up to 10
// characters, zero-padded.
std::string IndexEntryBytes(uint8_t length, const std::string& characters);

// An echolist in BACKBONE.NA form: "TAG   description\n" per entry (a tag
// alone when the description is empty).
std::string EcholistBytes(const std::vector<std::pair<std::string, std::string>>& entries);

struct InstallationOptions {
    std::vector<MessageAreaRecord> records;  // MAREAS.DAT content
    std::vector<std::string> indexNames;     // MAREAS.IDX content
    uint16_t createBases = 1;
    uint16_t baseFormat = 1;
    // default.dat to write instead of MakeDefaultsConfig(baseDirectory,
    // baseFormat); its baseDirectory is kept as given.
    std::optional<DefaultsConfig> defaults;
    // Raw bytes instead of the records / names above.
    std::optional<std::string> areaFileBytes;
    std::optional<std::string> indexFileBytes;
    // Written to root + "ECHOES.NA" when set.
    std::optional<std::string> echolist;
    // Written to root + "zovek.ini" when set.
    std::optional<std::string> hostSettings;
    // Directories in the files relative to the root ("tg/", "tg/data/", "msgbase/").
    bool relativeDirectories = false;
    bool writeMainConfig = true;      // root zovek.dat
    bool writeDefaults = true;        // root default.dat
    bool writeTelegardConfig = true;  // systemDirectory CONFIG.TG
    bool writeAreaFile = true;        // dataDirectory MAREAS.DAT
    bool writeIndex = true;           // dataDirectory MAREAS.IDX
};

struct Installation {
    std::string root;             // the run's current directory: zovek.dat, default.dat
    std::string systemDirectory;  // root + "tg/": CONFIG.TG
    std::string dataDirectory;    // root + "tg/data/": MAREAS.DAT, MAREAS.IDX
    std::string baseDirectory;    // root + "msgbase/" (created, empty)
    std::string areasFile;        // dataDirectory + "MAREAS.DAT"
    std::string indexFile;        // dataDirectory + "MAREAS.IDX"
    std::string echolistPath;     // root + "ECHOES.NA"
};

// A complete installation in a fresh temporary directory; remove it with
// RemoveTree(installation.root).
Installation MakeInstallation(const std::string& label, const InstallationOptions& options = {});
