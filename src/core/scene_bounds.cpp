#include "core/scene_bounds.h"

#include "core/scene.h"
#include "geometry/stack_bvh.h"

namespace {

bool has_bounds(const StackBVH* bvh) {
    return bvh && bvh->bounds_min.x <= bvh->bounds_max.x && bvh->bounds_min.y <= bvh->bounds_max.y &&
           bvh->bounds_min.z <= bvh->bounds_max.z;
}

constexpr Vec3 kUnitLo{-1, -1, -1}, kUnitHi{1, 1, 1};

}  // namespace

void scene_bounds(const Scene& s, Vec3& lo, Vec3& hi) {
    const bool bounded = has_bounds(s.accelerator);
    lo = bounded ? s.accelerator->bounds_min : kUnitLo;
    hi = bounded ? s.accelerator->bounds_max : kUnitHi;
}

float scene_diagonal(const Scene& s) {
    return has_bounds(s.accelerator) ? s.accelerator->diagonal() : length(kUnitHi - kUnitLo);
}
