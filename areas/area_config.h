// Loading the configuration: zovek.dat, default.dat, CONFIG.TG and MAREAS.DAT,
// and the new-area template built from them. The run-wide records live here.
#pragma once

#include "areas/area_records.h"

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

// How the load reports: each progress line as it is reached (without its line
// end), and the one fatal message (with its line end). fatal is not expected
// to return; should it return, the load stops there with nothing more done.
struct ConfigReporter {
    void (*progress)(const char* line);
    void (*fatal)(const char* message);
};

// Returns only when every file was read and the template is built.
void LoadConfiguration(const ConfigReporter& reporter);

// Back to the program-start state (all records zero), for tests.
void ResetConfiguration();
