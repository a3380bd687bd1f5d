#include "platform/dos_timer.h"

#include <ctime>

#include "platform/test_seams.h"

namespace {

inline constexpr int64_t MillisecondsPerSecond = 1000;
inline constexpr long NanosecondsPerMillisecond = 1000000L;

int64_t (*timerOverride)();

}  // namespace

int64_t DosTimerMilliseconds() {
    if (timerOverride != nullptr) {
        return timerOverride();
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * MillisecondsPerSecond +
           now.tv_nsec / NanosecondsPerMillisecond;
}

void SetTimerOverride(int64_t (*timer)()) {
    timerOverride = timer;
}
