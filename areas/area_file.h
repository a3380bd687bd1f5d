// The duplicate check against MAREAS.IDX and the append of a stamped area
// record to MAREAS.DAT.
#pragma once

#include "areas/area_records.h"

struct DosFile;

// The records MAREAS.DAT holds when the run starts: their base names count as
// taken, as if MAREAS.IDX listed them, so a second run before the index is
// rebuilt adds nothing again. A base name whose length byte exceeds 8 is
// taken by nobody. Forget drops the names noted from the file.
void NoteAreaInFile(const MessageAreaRecord& record);
void ForgetAreasInFile();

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
