#include "geometry/simd_lanes.h"

bool avx_lanes = [] {
    __builtin_cpu_init();  // this may run before the library's own initialiser
    return ORVEX_AVX_WALK && __builtin_cpu_supports("avx2") != 0;
}();
