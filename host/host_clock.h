// The host's clocks and its sleep, read and used by the emulated PC's clock,
// interval timer and pause.
#pragma once

#include <cstdint>

inline constexpr int64_t NanosecondsPerSecond = 1000000000;
inline constexpr int64_t NanosecondsPerMillisecond = 1000000;

// A moment as whole seconds and the nanoseconds past them (the two fields of
// a struct timespec), in nanoseconds.
inline constexpr int64_t NanosecondsOf(int64_t seconds, int64_t nanoseconds = 0) {
    return seconds * NanosecondsPerSecond + nanoseconds;
}

// Nanoseconds since 1970 (the calendar clock), and since some fixed moment
// (a clock that never goes back).
int64_t HostRealtimeNanoseconds();
int64_t HostMonotonicNanoseconds();
// Sleep the whole number of seconds, however often a signal interrupts it.
void HostSleepSeconds(unsigned seconds);
