#pragma once
// A ray prepared for the slab box test and the primitive tests.
#include <emmintrin.h>  // SSE2, which every x86-64 has

#include <array>
#include <cfloat>
#include <cstdint>
#include <cstring>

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

// sign, nsign and slab of a ray of each octant (bit a set where inv_dir is negative on
// axis a). The near plane follows the sign of inv_dir, so that a -0 component (whose
// inverse is -inf) pairs with the max plane and the box test stays finite.
struct RaySlabs {
    int8_t slab[6];
    uint8_t sign[3], nsign[3];
};
inline constexpr auto kRaySlabs = [] {
    std::array<RaySlabs, 8> table{};
    for (int octant = 0; octant < 8; ++octant) {
        for (int axis = 0; axis < 3; ++axis) {
            const bool negative = (octant >> axis & 1) != 0;
            table[octant].sign[axis] = negative ? 1 : 0;
            table[octant].nsign[axis] = negative ? 0 : 1;
            table[octant].slab[2 * axis] = static_cast<int8_t>(negative ? axis : axis + 3);
            table[octant].slab[2 * axis + 1] = static_cast<int8_t>(negative ? axis + 3 : axis);
        }
    }
    return table;
}();

// Sets sign, nsign and slab of the ray's octant.
inline void set_octant_slabs(Ray& ray, int octant) {
    const RaySlabs& s = kRaySlabs[octant];
    std::memcpy(ray.slab, s.slab, sizeof ray.slab);
    std::memcpy(ray.sign, s.sign, sizeof ray.sign);
    std::memcpy(ray.nsign, s.nsign, sizeof ray.nsign);
}

// Sets sign, nsign and slab from inv_dir.
inline void set_ray_slabs(Ray& ray) {
    set_octant_slabs(ray, (ray.inv_dir.x < 0) | (ray.inv_dir.y < 0) << 1 | (ray.inv_dir.z < 0) << 2);
}

// The slab test's 1 / d, lane by lane: an infinity (d exactly 0) is held at the largest
// float, keeping its sign. A ray that runs in a box's face plane, as the middle column of
// an axis-aligned view does through a symmetric mesh, is then at 0 x FLT_MAX = 0 from it
// and inside the slab, where 0 x infinity would be NaN and turn it away from every box
// with a face in that plane. NaN stays NaN.
inline __m128 slab_inverse(__m128 d) {
    const __m128 q = _mm_div_ps(_mm_set1_ps(1.0f), d);
    // max and min return their second operand when one is NaN.
    return _mm_min_ps(_mm_set1_ps(FLT_MAX), _mm_max_ps(_mm_set1_ps(-FLT_MAX), q));
}

// Sets dir (normalised), inv_dir, sign, nsign and slab; the caller sets origin. Inline:
// every ray of a frame passes here, and its divisions overlap the caller's work.
inline void prepare_ray(Ray& ray, Vec3 direction) {
    ray.dir = direction;
    normalize(ray.dir);
    // The three divisions as one: lane by lane the same quotients.
    const __m128 quotients = slab_inverse(_mm_setr_ps(ray.dir.x, ray.dir.y, ray.dir.z, 1.0f));
    alignas(16) float inv[4];
    _mm_store_ps(inv, quotients);
    ray.inv_dir = {inv[0], inv[1], inv[2]};
    // The octant from the register, not from the stored floats: the same "less than 0"
    // tests (false for NaN) in two instructions, without waiting on the store.
    set_octant_slabs(ray, _mm_movemask_ps(_mm_cmplt_ps(quotients, _mm_setzero_ps())));
}
