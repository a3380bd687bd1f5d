// Loading the configuration: zovek.dat, default.dat, CONFIG.TG and MAREAS.DAT,
// and the new-area template built from them, into one value that the caller
// owns and passes on.
#pragma once

#include <string>

#include "areas/area_file.h"
#include "areas/area_records.h"
#include "areas/path_chain.h"

// The configuration as one run reads it, all zero until loaded.
struct Configuration {
    MainConfig mainConfig{};
    DefaultsConfig defaultsConfig{};
    // Its dataPath is Telegard's data directory, zero-terminated once loaded.
    TelegardConfig telegardConfig{};
    MessageAreaRecord areaTemplate{};
    // The directory of the new areas' message bases, zero-terminated (all 41
    // bytes of the field when it holds no zero byte).
    char messageBaseDirectory[DirectoryFieldSize + 1]{};
    // MAREAS.DAT in the data directory and MAREAS.IDX beside it; neither has
    // a length limit of its own.
    std::string areasFilePath;
    std::string areaIndexPath;
    // A reader's load met a run holding MAREAS.DAT (AreasFileUse::ReadOnly).
    bool areasFileBeingAdded = false;
    // The names MAREAS.IDX and MAREAS.DAT hold and the areas added.
    AreaFile areaFile;
};

// What the caller will do with MAREAS.DAT: the run appends to it and holds it
// from the load on (one run at a time); a reader only reads it, and takes no
// hold, so it neither waits for a run nor keeps one out.
enum class AreasFileUse { Append, ReadOnly };

// Reads zovek.dat, default.dat, CONFIG.TG and MAREAS.DAT (to its last
// record) into config, which is as at its start (all zero), and builds the
// template, calling progress with each file's line (without its line end)
// once that file is read. Gives true when all is ready; otherwise false, with
// the first file that could not be used in *failure and nothing more read.
// With AreasFileUse::ReadOnly, areasFileBeingAdded says whether a run held
// MAREAS.DAT while the load read it, so that a partial record at its end is
// one being written, left out with the records after it, and no damage. The
// defaults are read from defaultsFile (a network's own, or default.dat).
bool LoadConfiguration(Configuration& config, void (*progress)(const char* line),
                       ConfigFailure* failure, AreasFileUse use = AreasFileUse::Append,
                       const char* defaultsFile = DefaultsConfigFileName);

// config as at its start, all zero, but the room its tables of names and
// texts grew, kept for the next load (a reader that loads twice).
void ClearConfiguration(Configuration& config);
