#pragma once
// A monotonic clock counted from program start: wall time, not the CPU time of all
// threads that clock() counts. From start, its int32 milliseconds last 24.8 days and the
// float clocks of shaders keep millisecond steps for hours, whatever the machine's uptime.
#include <cstdint>

int32_t clock_ms_now();  // milliseconds since program start
int64_t clock_us_now();  // microseconds since program start

// The wall clock's milliseconds (since 1970), cut to 32 bits: what a seed is made from,
// differing from run to run as the clock from program start does not.
uint32_t wall_clock_ms();
