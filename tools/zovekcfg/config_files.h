// zovek.dat and default.dat read into and written from a configuration image.
#pragma once

#include <string>
#include <vector>

#include "tools/zovekcfg/config_fields.h"

// Reads one file into the image; a short file is padded with zero bytes, with
// a note on standard error. False with the reason in error.
bool LoadConfigFile(ConfigFileId file, ConfigImage* image, std::string* error);

// Writes the named files of the image: every one staged before any is put
// in place.
bool WriteConfigFiles(ConfigImage* image, const std::vector<ConfigFileId>& files,
                      std::string* error);
