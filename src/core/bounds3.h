#pragma once
// Axis-aligned boxes: the build's records, the tree's nodes and the scene bounds.
#include <algorithm>

#include "core/vec3.h"

// Starts empty (lower corner above upper corner) and grows by union.
struct Bounds3 {
    Vec3 lo{kEmptyBoxLimit, kEmptyBoxLimit, kEmptyBoxLimit};
    Vec3 hi{-kEmptyBoxLimit, -kEmptyBoxLimit, -kEmptyBoxLimit};
};

// Component axis (0, 1, 2 for x, y, z) of v.
inline float component(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// True when the box holds no point on some axis (NaN corners count as empty).
inline bool is_empty(const Bounds3& box) {
    return !(box.lo.x <= box.hi.x && box.lo.y <= box.hi.y && box.lo.z <= box.hi.z);
}

// Union corner by corner, so that an empty box changes nothing; NaN components are
// left out by the comparisons. Only a -0 against a 0 depends on the order of growing,
// and it changes no area's comparison.
inline void grow(Bounds3& box, const Bounds3& other) {
    box.lo = {std::min(box.lo.x, other.lo.x), std::min(box.lo.y, other.lo.y), std::min(box.lo.z, other.lo.z)};
    box.hi = {std::max(box.hi.x, other.hi.x), std::max(box.hi.y, other.hi.y), std::max(box.hi.z, other.hi.z)};
}

// Infinite for an empty box: its corner distances overflow when multiplied.
inline float surface_area(const Bounds3& box) {
    const Vec3 d = box.hi - box.lo;
    return 2 * (d.x * d.y + d.x * d.z + d.y * d.z);
}

// Length of the diagonal from lo to hi.
inline float diagonal_length(const Bounds3& box) { return length(box.hi - box.lo); }
