// The host CPU handed to other programs, as the emulated PC's time-slice
// release does it.
#pragma once

// Give the rest of this time slice to whatever else is ready to run.
void HostYieldCpu();
// Sleep for nanoseconds (less than a second); a signal may end it sooner.
void HostSleepNanoseconds(long nanoseconds);
