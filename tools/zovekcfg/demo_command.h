// zovekcfg demo DIR [--force]: a self-contained demo installation.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command DemoCommand;
