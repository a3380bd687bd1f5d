// Seams for the project's own tests only: a settable clock and pause. No user
// setting reaches these. The I/O fault injection is in io_faults.h, built into
// the test library only; it is included here for the tests that use both.
#pragma once

#include <cstdint>

#include "host/io_faults.h"

// Replace the calendar clock and the pause (null: the host's own).
void SetClockOverride(int32_t (*clock)());
void SetPauseOverride(void (*pause)(unsigned seconds));
// Replace the interval timer, DosTimerMilliseconds (null: the host's own).
void SetTimerOverride(int64_t (*timer)());

// The file-system flushes of DosCommitWrites. Make the nth (1-based) flush
// counted from the last clear fail with errno value error; set a hook that
// runs just before each flush (null: none); read how many were made. The clear
// zeroes the count, drops the fault and the hook, and takes every file system
// written so far as flushed.
void InjectFlushFault(int nth, int error);
void SetFlushHook(void (*hook)());
int FileSystemFlushCount();
void ClearFlushFaults();
