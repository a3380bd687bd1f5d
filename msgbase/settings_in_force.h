// zovek.ini put in force, as both programs do before they touch a DOS path or
// make a base: the drive mappings for the DOS paths, and the letter case of
// new base files' extensions.
#pragma once

#include "platform/host_settings.h"

// Reads zovek.ini in the current directory and puts its settings in force;
// false, with the settings left as they were, when it cannot be used.
bool PutHostSettingsInForce(std::string* problem);
