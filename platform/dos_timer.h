// A clock for intervals, as the PC's timer tick serves DOS programs: it only
// goes forward and knows nothing of the calendar (setting the date or time
// does not move it).
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, never smaller than an earlier answer
// (or the test timer, test_seams.h).
int64_t DosTimerMilliseconds();
