#include "platform/termination.h"

// Placeholder until the signal handling lands: the host's default actions apply.
void InstallTerminationHandlers() {}
void SetTerminationDeferred(bool) {}
int PendingTermination() { return 0; }
