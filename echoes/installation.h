// One installation as the run and zovekcfg's readers hold it, loaded once and
// passed along by reference: zovek.ini's settings in force, with its [select]
// compiled for the entries, and the configuration files and Telegard's area
// files as loaded (the three records, the template, the paths, the names
// taken). Its owner makes it zero (the run keeps its one in static storage)
// and nothing else keeps any of it.
#pragma once

#include <string>

#include "areas/area_config.h"
#include "echoes/tag_selection.h"
#include "msgbase/base_formats.h"
#include "settings/settings.h"

struct LoadedInstallation {
    HostSettings settings{};
    TagSelection selection{};  // settings.selection, compiled
    Configuration config{};
};

// zovek.ini in the current directory read into installation and put in
// force: its selection compiled, its drives given to DOS. False, with the
// file's problem and the installation as it was, when it cannot be used.
bool PutSettingsInForce(LoadedInstallation& installation, std::string* problem);

// The letter case new base files' extensions get, as the settings say.
ExtensionCase BaseExtensions(const HostSettings& settings);
