/*
 * Reads the two POSIX clocks as single nanosecond counts and sleeps for whole seconds.
 */
#include "host/host_clock.h"

#include <cerrno>
#include <ctime>

namespace {

int64_t Nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return NanosecondsOf(now.tv_sec, now.tv_nsec);
}

}  // namespace

int64_t HostRealtimeNanoseconds() {
    return Nanoseconds(CLOCK_REALTIME);
}

int64_t HostMonotonicNanoseconds() {
    return Nanoseconds(CLOCK_MONOTONIC);
}

void HostSleepSeconds(unsigned seconds) {
    timespec remaining = {static_cast<time_t>(seconds), 0};
    // nanosleep stores the unslept time back, so each retry sleeps only what is left.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
