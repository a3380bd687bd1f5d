// The commands of zovekcfg in one table, in the order its usage lists them:
// the program's command line and the tests find a command here by its name.
#pragma once

#include <span>
#include <string>

#include "tools/zovekcfg/command.h"

// The usage of zovekcfg: its commands, its options and its exit codes.
extern const char* const MainHelp;

// Every command, each once.
std::span<const Command* const> CommandTable();

// The command named name, or null for none.
const Command* FindCommand(const std::string& name);
