/*
 * Gives up the processor through sched_yield or one unrepeated nanosleep.
 */
#include "host/host_cpu.h"

#include <sched.h>
#include <time.h>

void HostYieldCpu() {
    sched_yield();
}

void HostSleepNanoseconds(long nanoseconds) {
    timespec pause = {0, nanoseconds};
    nanosleep(&pause, nullptr);
}
