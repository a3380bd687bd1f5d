// zovekcfg help [COMMAND]: the usage of zovekcfg or the help of one command.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command HelpCommand;
