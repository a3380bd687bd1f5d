// zovekcfg export: the lines that declare the areas of zovek's last run (or
// of every run) to a tosser, from the run journal ZOVEK.LOG.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command ExportCommand;
