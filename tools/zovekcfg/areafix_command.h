// zovekcfg areafix: the AreaFix request that links this node to the echoes
// a run added, as a type 2+ packet for the uplink or as text to send by
// hand. The AreaFix password is read from a file, standard input or the
// environment, never from the command line, and is written nowhere but in
// the packet.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command AreafixCommand;
