// SIGINT, SIGTERM and SIGHUP. Until the run starts writing, such a signal ends
// the program at once (nothing has been written). While deferred, the signal is
// only noted: the run finishes the echo in hand, closes its streams and exits
// with 128 + the signal number.
#pragma once

void InstallTerminationHandlers();
void SetTerminationDeferred(bool deferred);
int PendingTermination();  // the signal number noted while deferred, or 0
