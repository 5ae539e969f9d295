#pragma once
// The slab test of one box against a packet of rays at once, one ray per lane (four in
// SSE lanes, eight in AVX lanes). Lane by lane it gives box_test's answer from the same
// float operations.
#include "core/ray.h"
#include "geometry/simd_lanes.h"
#include "geometry/slab_test.h"

// One vector field of a packet's rays, one component per vector; lanes without a ray
// repeat the first ray, and callers mask them off.
template <typename L>
[[gnu::always_inline]] inline void load_lanes(const Ray* rays, int count, Vec3 Ray::*field, typename L::V (&out)[3]) {
    alignas(32) float v[3][L::kCount];
    for (int lane = 0; lane < L::kCount; ++lane) {
        const Vec3 p = rays[lane < count ? lane : 0].*field;
        v[0][lane] = p.x, v[1][lane] = p.y, v[2][lane] = p.z;
    }
    for (int axis = 0; axis < 3; ++axis) out[axis] = L::load(v[axis]);
}

// Origins and inverse directions of the packet's rays, for the box tests.
template <typename L>
struct PacketRay {
    typename L::V origin[3];
    typename L::V inv_dir[3];
    [[gnu::always_inline]] PacketRay(const Ray* rays, int count) {
        load_lanes<L>(rays, count, &Ray::origin, origin);
        load_lanes<L>(rays, count, &Ray::inv_dir, inv_dir);
    }
};

// box_test of a box stored as min.x, min.y, min.z, max.x, max.y, max.z against rays that
// all lie in the given octant (bit a set where inv_dir is negative on axis a), with each
// lane's own limit. Returns the lane mask of rays that pass and, in t_enter, each lane's
// entry distance (box_test's final tmin): a lane that passed passes again later exactly
// when its then limit is above it.
template <typename L, int kOctant, typename V = typename L::V>
[[gnu::always_inline]] inline int packet_box_test(const float* box, const PacketRay<L>& r, V t_limit, V& t_enter) {
    constexpr bool kNegX = kOctant & 1, kNegY = kOctant & 2, kNegZ = kOctant & 4;
    const auto slab = [&](int axis, bool negative, V& t_near, V& t_far) {
        const V low = L::set1(box[axis]), high = L::set1(box[axis + 3]);
        t_near = L::mul(L::sub(negative ? high : low, r.origin[axis]), r.inv_dir[axis]);
        t_far = L::mul(L::sub(negative ? low : high, r.origin[axis]), r.inv_dir[axis]);
    };
    V tmin, tmax, tymin, tymax, tzmin, tzmax;
    slab(0, kNegX, tmin, tmax);
    slab(1, kNegY, tymin, tymax);
    slab(2, kNegZ, tzmin, tzmax);
    return slab_steps<L>(tmin, tmax, tymin, tymax, tzmin, tzmax, t_limit, t_enter);
}
