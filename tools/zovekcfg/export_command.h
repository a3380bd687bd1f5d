// zovekcfg export: the lines that declare the areas of zovek's last run (or
// of every run) to a tosser, from the run journal ZOVEK.LOG.
#pragma once

#include <string>

#include "tools/zovekcfg/command.h"

extern const char* const ExportHelp;

CommandAction DefineExport(CLI::App* parser);

// The message for an argument export has no place for.
std::string ExportSurplus(const std::string& argument);
