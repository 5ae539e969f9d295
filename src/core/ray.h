#pragma once
// A ray prepared for the slab box test and the primitive tests.
#include <cstdint>

#include "core/vec3.h"

struct Ray {
    // Indices into a box stored as six floats (min.x, min.y, min.z, max.x, max.y, max.z):
    // far x, near x, far y, near y, far z, near z.
    int8_t slab[6] = {};
    Vec3 origin;
    Vec3 dir;
    Vec3 inv_dir;
    uint8_t sign[3] = {};
    uint8_t nsign[3] = {};
};

// Sets sign, nsign and slab from inv_dir.
inline void set_ray_slabs(Ray& ray) {
    const float inv[3] = {ray.inv_dir.x, ray.inv_dir.y, ray.inv_dir.z};
    for (int axis = 0; axis < 3; ++axis) {
        ray.sign[axis] = inv[axis] < 0 ? 1 : 0;
        ray.nsign[axis] = 1 - ray.sign[axis];
        // The near plane follows the sign of inv_dir, so that a -0 component (whose
        // inverse is -inf) pairs with the max plane and the box test stays finite.
        const bool negative = ray.sign[axis] == 1;
        ray.slab[2 * axis] = static_cast<int8_t>(negative ? axis : axis + 3);
        ray.slab[2 * axis + 1] = static_cast<int8_t>(negative ? axis + 3 : axis);
    }
}

// Sets dir (normalised), inv_dir, sign, nsign and slab; the caller sets origin. Inline:
// every ray of a frame passes here, and its divisions overlap the caller's work.
inline void prepare_ray(Ray& ray, Vec3 direction) {
    ray.dir = direction;
    normalize(ray.dir);
    ray.inv_dir = {1.0f / ray.dir.x, 1.0f / ray.dir.y, 1.0f / ray.dir.z};
    set_ray_slabs(ray);
}
