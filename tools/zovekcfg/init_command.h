// zovekcfg init: zovek.dat and default.dat written with sensible defaults.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command InitCommand;
