// Loading the configuration: zovek.dat, default.dat, CONFIG.TG and MAREAS.DAT,
// and the new-area template built from them. The run-wide records live here.
#pragma once

#include "areas/area_records.h"
#include "areas/path_chain.h"

extern MainConfig mainConfig;
extern DefaultsConfig defaultsConfig;
extern TelegardConfig telegardConfig;
extern MessageAreaRecord areaTemplate;

// The directory of the new areas' message bases, zero-terminated (all 41
// bytes of the field when it holds no zero byte).
const char* MessageBaseDirectory();
// Telegard's data directory (zero-terminated once loaded) and the MAREAS.DAT
// path built from it; neither has a length limit of its own.
const char* DataPath();
const char* AreasFilePath();
// The MAREAS.IDX path beside it.
const char* AreaIndexPath();

// What the caller will do with MAREAS.DAT: the run appends to it and holds it
// from the load on (one run at a time); a reader only reads it, and takes no
// hold, so it neither waits for a run nor keeps one out.
enum class AreasFileUse { Append, ReadOnly };

// Reads zovek.dat, default.dat, CONFIG.TG and MAREAS.DAT (to its last
// record) and builds the template, calling progress with each file's line
// (without its line end) once that file is read. Gives true when all is
// ready; otherwise false, with the first file that could not be used in
// *failure and nothing more read.
bool LoadConfiguration(void (*progress)(const char* line), ConfigFailure* failure,
                       AreasFileUse use = AreasFileUse::Append);

// With AreasFileUse::ReadOnly: whether a run held MAREAS.DAT while the load
// read it, so that a partial record at its end is one being written, left
// out with the records after it, and no damage.
bool AreasFileBeingAdded();

// Back to the program-start state (all records zero), for tests.
void ResetConfiguration();
