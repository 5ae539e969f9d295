/*
 * Reads the scene's stored bounds, with a fixed cube standing in when they are empty.
 */
#include "core/scene_bounds.h"

#include "core/scene.h"

namespace {

constexpr Vec3 kUnitLo{-1, -1, -1}, kUnitHi{1, 1, 1};

}  // namespace

void scene_bounds(const Scene& s, Vec3& lo, Vec3& hi) {
    const bool bounded = !is_empty(s.bounds);
    lo = bounded ? s.bounds.lo : kUnitLo;
    hi = bounded ? s.bounds.hi : kUnitHi;
}

// Empty bounds give the length of (2, 2, 2), about 3.46.
float scene_diagonal(const Scene& s) {
    return is_empty(s.bounds) ? length(kUnitHi - kUnitLo) : diagonal_length(s.bounds);
}
