// Seams for the project's own tests and benchmarks: a settable clock, pause
// and interval timer, which the program consults and no user setting reaches.
// The I/O and flush fault injection is in io_faults.h, built into the test
// library only.
#pragma once

#include <cstdint>

// Replace the calendar clock and the pause (null: the host's own).
void SetClockOverride(int32_t (*clock)());
void SetPauseOverride(void (*pause)(unsigned seconds));
// Replace the interval timer, DosTimerMilliseconds (null: the host's own).
void SetTimerOverride(int64_t (*timer)());

// Take every file system the streams wrote as flushed, so that a test's own
// writes before the run under test are not counted as the run's.
void TakeWrittenFileSystemsAsFlushed();

// The emulated PC and its DOS as at power-on, all of this room's state in one
// call: the PC and the console reset, every stream closed, the hold given up,
// no drive mapped and no path or listing kept, the host's clock, pause and
// timer, and every file system written so far taken as flushed. The rooms
// above keep no state of their own to reset.
void ResetPlatform();
