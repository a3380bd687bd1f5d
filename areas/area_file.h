// The duplicate check against MAREAS.IDX and the append of a stamped area
// record to MAREAS.DAT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "areas/name_table.h"

struct DosFile;

// What a run knows of Telegard's area files beyond their paths: the names of
// MAREAS.IDX as last read, those of the records MAREAS.DAT held when the run
// started and of the areas the run added, and the append stream's size. One
// value, zero-initialised at the start of a run and kept for all of it.
struct AreaFile {
    // Texts kept one after another in one buffer, numbered from 1.
    struct TextPool {
        std::string text;
        std::vector<size_t> ends;

        uint32_t Add(const char* bytes, size_t length);
        std::string At(uint32_t number) const;
        void Clear();
    };
    // MAREAS.IDX as last read: the size and modification time the file had
    // then. The index is never written by this program, so it is read again
    // only when another program changed it.
    struct IndexCache {
        bool loaded = false;
        DosFile* stream = nullptr;
        long size = -1;
        int64_t modified = 0;
        int64_t checkedAt = 0;  // DosTimerMilliseconds when the stamp was last looked at
    };
    static constexpr size_t IndexEntriesPerRead = 256;

    NameTable names;
    IndexCache indexCache{};
    // The index entries one read of MAREAS.IDX fills.
    AreaIndexEntry indexEntries[IndexEntriesPerRead]{};
    TextPool fileDescriptions;  // area N's description is number N
    TextPool addedTags;
    // The append stream and its size after the last record written whole
    // (negative: not known).
    DosFile* appendStream = nullptr;
    long appendSize = -1;
};

// The records MAREAS.DAT holds when the run starts: their base names count as
// taken, as if MAREAS.IDX listed them, so a second run before the index is
// rebuilt adds nothing again. A base name whose length byte exceeds 8 is
// taken by nobody. Forget drops the names noted from the file.
// Each record noted is the next area of the file (the first is area 1).
void NoteAreaInFile(AreaFile& file, const MessageAreaRecord& record);
void ForgetAreasInFile(AreaFile& file);

// The area of MAREAS.DAT that holds a base name first: its number (0 when no
// record held it when the run started) and its description.
struct AreaInFile {
    uint32_t number;
    std::string description;
};
AreaInFile AreaInFileHolding(const AreaFile& file, const char* baseName);
// The tag of the echo of this run that was added under a base name first;
// empty when none. NoteAddedTag notes it once the area went in (after
// AppendArea or NoteAreaAdded).
std::string TagAddedUnder(const AreaFile& file, const char* baseName);
void NoteAddedTag(AreaFile& file, const char* baseName, const std::string& tag);

// Reads the names of MAREAS.IDX from the index stream just opened; IsIndexed
// reads them again only when the file changes (and reads them itself when
// this was not called).
void LoadAreaIndex(AreaFile& file, DosFile* indexStream);

// Which list already has a base name, first found first: MAREAS.IDX, the
// records MAREAS.DAT held when the run started, the areas added in this run.
enum class NameTaken { No, InIndex, InAreasFile, AddedEarlier };
NameTaken TakenBy(AreaFile& file, DosFile* indexStream, const char* baseName);
// An area went in under baseName in this run (AppendArea notes its own).
void NoteAreaAdded(AreaFile& file, const char* baseName);

// Non-zero when MAREAS.IDX (through the open index stream) lists baseName,
// letters a-z folded, when a record of MAREAS.DAT had it when the run
// started, or when an area was added under that name earlier in this run.
int IsIndexed(AreaFile& file, DosFile* indexStream, const char* baseName);

// What AppendArea gives.
enum class AppendOutcome {
    Written,     // the record reached the file whole
    CutBack,     // the write failed; the file holds whole records
    PartialLeft  // the write failed and so did every cut back
};

// Stamp areaTemplate with the description, the upper-case base name, the next
// sequence number and the current time, and append it to MAREAS.DAT as one
// write. A failed or short write cuts the file back to its last whole record;
// a cut that fails is tried again a few times before the partial record is
// given up as left at the end of the file. The name is noted in file as added.
AppendOutcome AppendArea(AreaFile& file, MessageAreaRecord& areaTemplate, DosFile* areaStream,
                         const char* recordDescription, const char* baseName);
