// Seams for the project's own tests only: a settable clock and pause, and I/O
// fault injection. No user setting reaches these.
#pragma once

#include <cstdint>

// Replace the calendar clock and the pause (null: the host's own).
void SetClockOverride(int32_t (*clock)());
void SetPauseOverride(void (*pause)(unsigned seconds));
// Replace the interval timer, DosTimerMilliseconds (null: the host's own).
void SetTimerOverride(int64_t (*timer)());

enum class IoOperation { Open, Write, Close, Truncate };

// Make the nth (1-based) operation of that kind on a file whose host name ends
// with fileName (ASCII case ignored) fail with errno value error; the fault
// fires once. For a write, partialBytes bytes reach the file and then the
// write fails (a disk filling part-way): the stream sees a failed write.
// Operations are counted from the first call of any of these three.
void InjectIoFault(IoOperation operation, const char* fileName, int nth, int error,
                   int partialBytes = 0);
void ClearIoFaults();
// How many operations of that kind were made on such files since the last clear.
int IoOperationCount(IoOperation operation, const char* fileName);
