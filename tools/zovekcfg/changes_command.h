// zovekcfg changes: an echolist that changed since the runs that took it
// in: the echoes new in it, those gone from it, the descriptions it changed;
// and, on request, the records given the list's new descriptions.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command ChangesCommand;
