#include "core/scene_bounds.h"

#include "core/scene.h"
#include "geometry/stack_bvh.h"

void scene_bounds(const Scene& s, Vec3& lo, Vec3& hi) {
    const StackBVH* bvh = s.accelerator;
    bool empty = !bvh || !(bvh->bounds_min.x <= bvh->bounds_max.x) ||
                 !(bvh->bounds_min.y <= bvh->bounds_max.y) || !(bvh->bounds_min.z <= bvh->bounds_max.z);
    if (empty) {
        lo = {-1, -1, -1};
        hi = {1, 1, 1};
    } else {
        lo = bvh->bounds_min;
        hi = bvh->bounds_max;
    }
}

float scene_diagonal(const Scene& s) {
    Vec3 lo, hi;
    scene_bounds(s, lo, hi);
    return length(hi - lo);
}
