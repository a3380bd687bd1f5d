// zovekcfg names ECHOLIST [--write] [--all]: a free base name for every echo
// that a run would skip only because a different echo holds its name, as
// [names] lines of zovek.ini, added to the file with --write.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command NamesCommand;
