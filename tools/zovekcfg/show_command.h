// zovekcfg show: every field of zovek.dat and default.dat, one per line.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command ShowCommand;
