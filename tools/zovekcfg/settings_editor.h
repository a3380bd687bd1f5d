// zovek.ini edited one line at a time, so that the sysop's comments, other
// sections and order stay: the file read and understood, a KEY = VALUE line
// replaced (its indentation and inline comment kept) or added to its
// section, and the file written through a temporary file and a rename.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"

// zovek.ini as it is now: its text (empty when there is none) and settings;
// false with the file's problem in error.
bool ReadSettings(std::string* text, HostSettings* settings, std::string* error);
// Replaces zovek.ini with text: a temporary file beside it, then a rename.
bool WriteSettings(const std::string& text, std::string* error);

// The file's lines, each with its line end; the text is their concatenation.
std::vector<std::string> SplitLines(const std::string& text);
std::string JoinLines(const std::vector<std::string>& lines);

// Line number line (1-based) of text made "KEY = VALUE", keeping its
// indentation, an inline comment (blanks, then ';' after the separator) and
// its line end.
std::string WithLineReplaced(const std::string& text, int line, const std::string& key,
                             const std::string& value);
// A new "KEY = VALUE" line in section ("bases", "network FSXNET"): after
// line after (1-based, the section's last line of its kind; 0 for none), else
// right after the section's header, else in a new section at the end of the
// file.
std::string WithLineAdded(const std::string& text, const std::string& section, int after,
                          const std::string& key, const std::string& value);
// As WithLineAdded, for several lines in their order, at once.
using SettingLine = std::pair<std::string, std::string>;  // key, value
std::string WithLinesAdded(const std::string& text, const std::string& section, int after,
                           const std::vector<SettingLine>& added);
// Text without line number line (1-based).
std::string WithoutLine(const std::string& text, int line);
