// One area of MAREAS.DAT, named by the sysop, seen under default.dat's field
// names: what set --like and init --like take from it, and what show --area
// shows of it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "host/code_page.h"
#include "tools/zovekcfg/config_fields.h"

struct NamedArea {
    size_t number;  // 1-based place in MAREAS.DAT, as zovekcfg areas numbers it
    MessageAreaRecord record;
    std::string areasFile;  // the host path of MAREAS.DAT
};

// The record that area names in the MAREAS.DAT main leads to (systemDirectory,
// CONFIG.TG, its data directory): a record number, or a base name in either
// case that one record holds. main null: zovek.dat's, in the current
// directory. False with the reason in error.
bool FindNamedArea(const std::string& area, const MainConfig* main, NamedArea* found,
                   std::string* error);

// default.dat's fields in image set to what the record holds, so that the
// template of a run gives the record's values back: the texts and the base
// directory, the limits, the base format, the settings, flag0 to flag10
// from bits 0 to 10 of areaFlags.
void TakeAreaFields(const MessageAreaRecord& record, ConfigImage* image);

// The defaults' fields, in the order of the files (systemDirectory and
// createBases are zovek.dat's and no record's).
std::vector<const ConfigField*> AreaCarriedFields();

// A field of the record that default.dat has no place for.
struct UncarriedField {
    std::string name;      // flag11 ... flag15 (bits 11 to 15 of areaFlags), setting272, ...
    std::string value;     // as the record holds it
    const char* newAreas;  // what every new area gets instead; null: the area's own
};
// The texts are shown from page, the code page of the record's texts.
std::vector<UncarriedField> UncarriedFields(const MessageAreaRecord& record, const CodePage& page);

// Sets default.dat's fields in image from the area as TakeAreaFields does,
// but the fields named in kept and a base directory that default.dat cannot
// use (one without its separator at the end), which stay as image has them.
// Gives the report of
// what was taken and what default.dat cannot carry, its texts in image's code
// page, for standard output once the file is written; command names the notes
// on standard error.
std::string TakeAreaIntoDefaults(const NamedArea& area, const std::vector<std::string>& kept,
                                 ConfigImage* image, const char* command);

// The area under default.dat's names, then the fields default.dat has no
// place for, the texts shown from page; for show --area.
void PrintArea(const NamedArea& area, const CodePage& page);
