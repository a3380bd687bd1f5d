// zovek.ini changed one line at a time, so that the sysop's comments, other
// sections and order stay: a key's line replaced (its indentation and inline
// comment kept), a new line put after the last line of its section, or a
// new section at the end of the file. zovekcfg drive, select and init edit
// the file through it.
#pragma once

#include <string>
#include <vector>

#include "platform/host_settings.h"

// zovek.ini in the current directory as it is now: its text (empty when
// there is none) and what it sets; false with the file's problem in error.
bool ReadSettings(std::string* text, HostSettings* settings, std::string* error);

// Puts text in place of zovek.ini, through a temporary file and a rename.
bool WriteSettings(const std::string& text, std::string* error);

// Where a line goes in a section.
struct SettingsLine {
    const char* section;  // "drives"
    std::string key;      // "C"
    std::string value;    // "/srv/dosemu/drive_c"
    int line;             // the key's line now (1-based), 0 when the file has none
    int lastInSection;    // the section's last key line, 0 when it has none
    // Comment lines ("; ...", without line ends) put above the line when it
    // is new.
    std::vector<std::string> comments;
};

// The text with the key's line set to value: its line replaced, or a new
// line after the section's last key line (else after its header), or a new
// section at the end.
std::string WithSettingsLine(const std::string& text, const SettingsLine& line);

// The text without its line (1-based).
std::string WithoutSettingsLine(const std::string& text, int line);
