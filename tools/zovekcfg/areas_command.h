// zovekcfg areas [PATH] [--json]: the records of a MAREAS.DAT listed.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command AreasCommand;
