#include "core/clock.h"

#include <time.h>

int64_t clock_us_now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int32_t clock_ms_now() { return static_cast<int32_t>(clock_us_now() / 1000); }
