#include "platform/dos_timer.h"

#include "host/host_clock.h"
#include "platform/test_seams.h"

namespace {

inline constexpr int64_t NanosecondsPerMillisecond = 1000000;

int64_t (*timerOverride)();

}  // namespace

int64_t DosTimerMilliseconds() {
    if (timerOverride != nullptr) {
        return timerOverride();
    }
    return HostMonotonicNanoseconds() / NanosecondsPerMillisecond;
}

void SetTimerOverride(int64_t (*timer)()) {
    timerOverride = timer;
}
