/*
 * Reads system clocks in whole microseconds and subtracts one shared start reading to give program
 * time.
 */
#include "core/clock.h"

#include <time.h>

namespace {

int64_t read_us(clockid_t id) {
    timespec ts;
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Taken at the first call: during static initialisation at the latest.
int64_t program_start_us() {
    static const int64_t start = read_us(CLOCK_MONOTONIC);
    return start;
}

const int64_t kStartTaken = program_start_us();

}  // namespace

int64_t clock_us_now() { return read_us(CLOCK_MONOTONIC) - program_start_us(); }

int32_t clock_ms_now() { return static_cast<int32_t>(clock_us_now() / 1000); }

// Keeps the low 32 bits of the millisecond count, so the result wraps about every 49.7 days.
uint32_t wall_clock_ms() { return static_cast<uint32_t>(read_us(CLOCK_REALTIME) / 1000); }
