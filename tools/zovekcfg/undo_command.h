// zovekcfg undo [--dry-run]: take back the last run of the journal.
#pragma once

#include <string>

#include "tools/zovekcfg/command.h"

extern const char* const UndoHelp;

// The message for an argument undo has no place for.
std::string UndoSurplus(const std::string& argument);

CommandAction DefineUndo(CLI::App* parser);
