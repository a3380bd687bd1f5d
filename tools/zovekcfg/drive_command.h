// zovekcfg drive: the DOS drives mapped to host directories, listed from
// zovek.ini and the environment, and set or removed in zovek.ini one line at
// a time, so that the sysop's comments, other sections and order stay.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command DriveCommand;
