/*
 * Reads the host's monotonic clock in whole milliseconds unless a replacement timer is set.
 */
#include "platform/dos_timer.h"

#include "host/host_clock.h"
#include "platform/test_seams.h"

namespace {

int64_t (*timerOverride)();

}  // namespace

int64_t DosTimerMilliseconds() {
    if (timerOverride != nullptr) {
        return timerOverride();
    }
    return HostMonotonicNanoseconds() / NanosecondsPerMillisecond;
}

// Null brings the host clock back.
void SetTimerOverride(int64_t (*timer)()) {
    timerOverride = timer;
}
