#pragma once
// A monotonic clock: wall time, not the CPU time of all threads that clock() counts.
#include <cstdint>

int32_t clock_ms_now();      // milliseconds since an arbitrary start
int64_t clock_us_now();      // microseconds since the same start
