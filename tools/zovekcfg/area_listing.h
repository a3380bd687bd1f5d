// The records of a MAREAS.DAT as a table or as JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zovekcfg/json_output.h"

struct AreaRow {
    size_t number;  // 1-based place in the file
    uint32_t sequenceNumber;
    uint8_t baseFormat;
    std::string baseName;     // code page 437 bytes
    std::string description;  // code page 437 bytes
};

struct AreaListing {
    std::vector<AreaRow> rows;
    size_t fragmentBytes;  // bytes after the last whole record: a damaged file
    // A run held the file while it was read: the fragment is the record it
    // is writing.
    bool runAddingAreas = false;
};

// The MAREAS.DAT that zovek.dat in the current directory leads to:
// systemDirectory, CONFIG.TG's dataPath, MAREAS.DAT. False with the reason.
bool FindAreasFile(std::string* hostPath, std::string* error);

// The message base directory default.dat in the current directory names, as
// DOS names it ("" is the current directory). False with the reason.
bool FindBaseDirectory(std::string* dosDirectory, std::string* error);

AreaListing ListAreas(const std::string& fileBytes);

// The note of a reader that met a run holding the file at host: it is
// adding areas now, and only the whole records are read.
std::string RunAddingNote(const std::string& host);

// "JAM", "Squish", or "other (N)".
std::string FormatName(uint8_t baseFormat);

std::string AreaTable(const AreaListing& listing);
// The file (its host path) and its areas as one JSON object.
JsonDocument AreaJson(const std::string& path, const AreaListing& listing);
