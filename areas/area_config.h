// Loading the configuration: zovek.dat, default.dat, CONFIG.TG and MAREAS.DAT,
// and the new-area template built from them. The run-wide records live here.
#pragma once

#include "areas/area_records.h"

extern MainConfig mainConfig;
extern DefaultsConfig defaultsConfig;
extern TelegardConfig telegardConfig;
extern MessageAreaRecord areaTemplate;

// The directory of the new areas' message bases, zero-terminated.
const char* MessageBaseDirectory();
// Telegard's data directory (zero-terminated once loaded) and the MAREAS.DAT path.
const char* DataPath();
const char* AreasFilePath();

// How the load reports: each progress line as it is reached (without its line
// end), and the one fatal message (with its line end). fatal does not return.
struct ConfigReporter {
    void (*progress)(const char* line);
    void (*fatal)(const char* message);
};

// Returns only when every file was read and the template is built.
void LoadConfiguration(const ConfigReporter& reporter);

// Back to the program-start state (all records zero), for tests.
void ResetConfiguration();
