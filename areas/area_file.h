// The duplicate check against MAREAS.IDX and the append of a stamped area
// record to MAREAS.DAT.
#pragma once

struct DosFile;

// Non-zero when MAREAS.IDX (through the open index stream) lists baseName,
// letters a-z folded, or when an area was added under that name earlier in
// this run.
int IsIndexed(DosFile* indexStream, const char* baseName);

// Stamp areaTemplate with the description, the upper-case base name, the next
// sequence number and the current time, and append it to MAREAS.DAT as one
// write. 0 when the record reached the file whole; 1 when the write failed or
// fell short, after the file was cut back to its last whole record.
int AppendArea(DosFile* areaStream, const char* recordDescription, const char* baseName);

// Forget the loaded index and the names added so far, for tests.
void ResetAreaFile();
