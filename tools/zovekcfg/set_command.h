// zovekcfg set NAME=VALUE...: fields of zovek.dat and default.dat changed,
// every value checked against its field before anything is written.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command SetCommand;
