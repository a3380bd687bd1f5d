// zovekcfg network: the [network NAME] sections of zovek.ini listed, added
// and removed with the line editor, so that the sysop's comments, other
// sections and order stay.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command NetworkCommand;
