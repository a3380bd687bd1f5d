// The host's clocks and its sleep, read and used by the emulated PC's clock,
// interval timer and pause.
#pragma once

#include <cstdint>

// Nanoseconds since 1970 (the calendar clock), and since some fixed moment
// (a clock that never goes back).
int64_t HostRealtimeNanoseconds();
int64_t HostMonotonicNanoseconds();
// Sleep the whole number of seconds, however often a signal interrupts it.
void HostSleepSeconds(unsigned seconds);
