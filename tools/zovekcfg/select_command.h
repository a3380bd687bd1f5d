// zovekcfg select: the patterns of zovek.ini's [select], listed, added and
// removed one line at a time, so that the sysop's comments, other sections
// and order stay.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command SelectCommand;
