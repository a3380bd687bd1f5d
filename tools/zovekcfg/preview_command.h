// zovekcfg preview ECHOLIST [--json]: what zovek would do with an echolist,
// entry by entry, from the run's own code, writing nothing and holding
// nothing.
#pragma once

#include "tools/zovekcfg/command.h"

extern const Command PreviewCommand;
