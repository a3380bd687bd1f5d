// zovekcfg undo [--dry-run]: take back the last run of the journal.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command UndoCommand;
