#pragma once
// The build's sort of centres along an axis: 64-bit entries of a key (high half) and an
// id (low half), radix sorted in chunks that run as parallel tasks.
#include <bit>
#include <cmath>
#include <cstdint>

#include "geometry/parallel_chunks.h"

// The order of v as an unsigned key: NaN after every number, -0 equal to 0.
inline uint32_t sort_key(float v) {
    if (std::isnan(v)) return UINT32_MAX;
    if (v == 0) v = 0;
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

// Orders entries [0, part.end), which arrive in id order, by key and equal keys by id
// (a stable sort), using spare (as large) for the passes. Returns where the sorted
// entries are: entries or spare.
uint64_t* sort_by_key(uint64_t* entries, uint64_t* spare, Chunks part);
