// zovekcfg log [--run N | --all] [--skipped] [--json]: what zovek's runs did,
// as the run journal ZOVEK.LOG tells it, for a person or for a script.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command LogCommand;
