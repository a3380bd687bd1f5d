// The records of a MAREAS.DAT as a table or as JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "areas/area_records.h"
#include "areas/path_chain.h"
#include "host/code_page.h"
#include "tools/zovekcfg/json_output.h"

struct AreaRow {
    size_t number;  // 1-based place in the file
    uint32_t sequenceNumber;
    uint8_t baseFormat;
    std::string baseName;     // bytes of the board's code page
    std::string description;  // bytes of the board's code page
};

// The code page of a row's texts (its network's, or the board's).
using RowCodePage = std::function<const CodePage&(const AreaRow& row)>;

// The MAREAS.DAT that zovek.dat in the current directory leads to:
// systemDirectory, CONFIG.TG's dataPath, MAREAS.DAT, on the host (and its
// DOS path in *dosPath, when given). False with the reason.
bool FindAreasFile(std::string* hostPath, std::string* error, std::string* dosPath = nullptr);

// The message base directory default.dat in the current directory (or
// another defaults file: a network's) names, as DOS names it ("" is the
// current directory). False with the reason.
bool FindBaseDirectory(std::string* dosDirectory, std::string* error,
                       const std::string& defaultsFile = DefaultsConfigFileName);

// The row of the record number (1-based) of the file.
AreaRow RowOf(const MessageAreaRecord& record, size_t number);

// The note of a reader that met a run holding the file at host: it is
// adding areas now, and only the whole records are read.
std::string RunAddingNote(const std::string& host);

// "JAM", "Squish", or "other (N)".
std::string FormatName(uint8_t baseFormat);

// What a reading of a MAREAS.DAT met: its whole records and its bytes.
struct AreaFileScan {
    size_t records = 0;
    size_t bytes = 0;
};

// The whole records of the file at path from its start, read a few at a
// time and never held, up to limit records, each given to visit as a row; a
// reading to the end (no limit) counts the bytes after the last whole
// record too. False, with "PATH: reason" in error, when it cannot be read.
bool ForEachAreaRow(const std::string& path, size_t limit,
                    const std::function<void(const AreaRow&)>& visit, AreaFileScan* scan,
                    std::string* error);

// The table of the areas, a row at a time: its columns as wide as the widest
// cell of the rows it was widened for; each record's texts in its code page.
class AreaTable {
  public:
    explicit AreaTable(RowCodePage pageOf) : pageOf_(std::move(pageOf)) {}
    void Widen(const AreaRow& row);
    std::string Header() const;
    std::string Line(const AreaRow& row) const;

  private:
    struct Cells {
        std::string number, sequence, baseName, format, description;
    };
    Cells CellsOf(const AreaRow& row) const;
    std::string LineOf(const Cells& cells) const;
    size_t numberWidth_ = 0;
    size_t sequenceWidth_ = 0;
    size_t baseNameWidth_ = 0;
    size_t formatWidth_ = 0;
    RowCodePage pageOf_;
};
// One area of the JSON object of zovekcfg areas.
JsonDocument AreaRowJson(const AreaRow& row, const CodePage& page);
