#pragma once
// The surface area heuristic's choice among candidate splits of a node's records
// [start, end): the lowest cost below 1e37 wins; among equal costs the position nearest
// the middle, then the first found.
#include <cstdint>

#include "core/vec3.h"

// A split after position last_left of the node's order along axis.
struct Split {
    uint32_t last_left;
    int axis;
};

// The best split found so far within one sweep.
struct SweepBest {
    float cost = kEmptyBoxLimit;
    uint32_t last_left = 0;
    bool found = false;
};

// Twice the distance of the split after position i from the middle of [start, end).
inline uint64_t off_middle(uint32_t i, uint32_t start, uint32_t end) {
    const int64_t d = 2 * (int64_t{i} + 1) - start - end;
    return static_cast<uint64_t>(d < 0 ? -d : d);
}

// Whether a split of this cost after position i beats best. Equal costs go to the split
// nearer the middle: records with equal boxes (duplicate faces) then halve instead of
// peeling off one at a time, which would build a chain in quadratic time.
inline bool beats(float cost, uint32_t i, const SweepBest& best, uint32_t start, uint32_t end) {
    if (cost < best.cost) return true;
    return best.found && cost == best.cost && off_middle(i, start, end) < off_middle(best.last_left, start, end);
}

// Whether a split of this cost after position i is what a scan from the first position
// would keep over best, whichever was found first: it beats best, or ties it fully at an
// earlier position.
inline bool precedes(float cost, uint32_t i, const SweepBest& best, uint32_t start, uint32_t end) {
    return beats(cost, i, best, start, end) || (best.found && cost == best.cost && i < best.last_left &&
                                                off_middle(i, start, end) == off_middle(best.last_left, start, end));
}

// Takes a later chunk's (or axis's) best if it beats the one so far; the earlier wins a
// full tie.
inline void keep_better(SweepBest& best, const SweepBest& later, uint32_t start, uint32_t end) {
    if (later.found && beats(later.cost, later.last_left, best, start, end)) best = later;
}
