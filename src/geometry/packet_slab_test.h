#pragma once
// The slab test of one box against up to four rays at once, one ray per SSE lane. Lane
// by lane it gives box_test's answer from the same float operations.
#include <emmintrin.h>

#include "core/ray.h"
#include "geometry/slab_test.h"

inline constexpr int kPacketLanes = 4;

// One vector field of a packet's rays, one component per SSE vector; lanes without a ray
// repeat the first ray, and callers mask them off.
inline void load_lanes(const Ray* rays, int count, Vec3 Ray::*field, __m128 (&out)[3]) {
    alignas(16) float v[3][kPacketLanes];
    for (int lane = 0; lane < kPacketLanes; ++lane) {
        const Vec3 p = rays[lane < count ? lane : 0].*field;
        v[0][lane] = p.x, v[1][lane] = p.y, v[2][lane] = p.z;
    }
    for (int axis = 0; axis < 3; ++axis) out[axis] = _mm_load_ps(v[axis]);
}

// Origins and inverse directions of the packet's rays, for the box tests.
struct PacketRay {
    __m128 origin[3];
    __m128 inv_dir[3];
    PacketRay(const Ray* rays, int count) {
        load_lanes(rays, count, &Ray::origin, origin);
        load_lanes(rays, count, &Ray::inv_dir, inv_dir);
    }
};

// box_test of a box stored as min.x, min.y, min.z, max.x, max.y, max.z against rays that
// all lie in the given octant (bit a set where inv_dir is negative on axis a), with each
// lane's own limit. Returns the lane mask of rays that pass and, in t_enter, each lane's
// entry distance (box_test's final tmin): a lane that passed passes again later exactly
// when its then limit is above it.
template <int kOctant>
[[gnu::always_inline]] inline int packet_box_test(const float* box, const PacketRay& r, __m128 t_limit,
                                                  __m128& t_enter) {
    constexpr bool kNegX = kOctant & 1, kNegY = kOctant & 2, kNegZ = kOctant & 4;
    const auto slab = [&](int axis, bool negative, __m128& t_near, __m128& t_far) {
        const __m128 low = _mm_set1_ps(box[axis]), high = _mm_set1_ps(box[axis + 3]);
        t_near = _mm_mul_ps(_mm_sub_ps(negative ? high : low, r.origin[axis]), r.inv_dir[axis]);
        t_far = _mm_mul_ps(_mm_sub_ps(negative ? low : high, r.origin[axis]), r.inv_dir[axis]);
    };
    __m128 tmin, tmax, tymin, tymax, tzmin, tzmax;
    slab(0, kNegX, tmin, tmax);
    slab(1, kNegY, tymin, tymax);
    slab(2, kNegZ, tzmin, tzmax);
    return slab_steps(tmin, tmax, tymin, tymax, tzmin, tzmax, t_limit, t_enter);
}
