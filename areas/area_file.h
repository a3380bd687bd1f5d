// The duplicate check against MAREAS.IDX and the append of a stamped area
// record to MAREAS.DAT.
#pragma once

#include <cstdint>
#include <string>

#include "areas/area_records.h"

struct DosFile;

// The records MAREAS.DAT holds when the run starts: their base names count as
// taken, as if MAREAS.IDX listed them, so a second run before the index is
// rebuilt adds nothing again. A base name whose length byte exceeds 8 is
// taken by nobody. Forget drops the names noted from the file.
// Each record noted is the next area of the file (the first is area 1).
void NoteAreaInFile(const MessageAreaRecord& record);
void ForgetAreasInFile();

// The area of MAREAS.DAT that holds a base name first: its number (0 when no
// record held it when the run started) and its description.
struct AreaInFile {
    uint32_t number;
    std::string description;
};
AreaInFile AreaInFileHolding(const char* baseName);
// The tag of the echo of this run that was added under a base name first;
// empty when none. NoteAddedTag notes it once the area went in (after
// AppendArea or NoteAreaAdded).
std::string TagAddedUnder(const char* baseName);
void NoteAddedTag(const char* baseName, const std::string& tag);

// Reads the names of MAREAS.IDX from the index stream just opened; IsIndexed
// reads them again only when the file changes (and reads them itself when
// this was not called).
void LoadAreaIndex(DosFile* indexStream);

// Which list already has a base name, first found first: MAREAS.IDX, the
// records MAREAS.DAT held when the run started, the areas added in this run.
enum class NameTaken { No, InIndex, InAreasFile, AddedEarlier };
NameTaken TakenBy(DosFile* indexStream, const char* baseName);
// An area went in under baseName in this run (AppendArea notes its own).
void NoteAreaAdded(const char* baseName);

// Non-zero when MAREAS.IDX (through the open index stream) lists baseName,
// letters a-z folded, when a record of MAREAS.DAT had it when the run
// started, or when an area was added under that name earlier in this run.
int IsIndexed(DosFile* indexStream, const char* baseName);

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
// given up as left at the end of the file.
AppendOutcome AppendArea(DosFile* areaStream, const char* recordDescription, const char* baseName);

// Forget the loaded index and the names added so far, for tests.
void ResetAreaFile();
