#pragma once
// The ray-box slab test of the accelerator: one box at a time, and several boxes at once
// in SSE or AVX lanes. Both give, box for box, the same answer from the same float
// operations; the wide test only trades the early exits for lane masks.
#include <emmintrin.h>  // SSE2, which every x86-64 has

#include <cstdint>

#include "core/ray.h"
#include "geometry/simd_lanes.h"

// Slab test against a box stored as min.x, min.y, min.z, max.x, max.y, max.z, with the
// ray's near/far indices: true when the ray meets the box in front of t_limit and not
// wholly behind the origin. An empty box (lower corner above upper) never passes.
inline bool box_test(const float* box, const Ray& ray, float t_limit) {
    float tmin = (box[ray.slab[1]] - ray.origin.x) * ray.inv_dir.x;
    float tmax = (box[ray.slab[0]] - ray.origin.x) * ray.inv_dir.x;
    const float tymin = (box[ray.slab[3]] - ray.origin.y) * ray.inv_dir.y;
    const float tymax = (box[ray.slab[2]] - ray.origin.y) * ray.inv_dir.y;
    if (tmin > tymax || tymin > tmax) return false;
    if (tymin > tmin) tmin = tymin;
    if (tymax < tmax) tmax = tymax;
    const float tzmin = (box[ray.slab[5]] - ray.origin.z) * ray.inv_dir.z;
    const float tzmax = (box[ray.slab[4]] - ray.origin.z) * ray.inv_dir.z;
    if (tmin > tzmax || tzmin > tmax) return false;
    if (tzmin > tmin) tmin = tzmin;
    if (tzmax < tmax) tmax = tzmax;
    return t_limit > tmin && tmax >= 0;
}

// box_test's steps lane by lane, from each lane's near and far distances on x, y and z:
// the mask of the lanes that pass t_limit, and their entry distances (box_test's final
// tmin) in t_enter. max and min return b unless the comparison holds, as box_test's
// "if (a > b) b = a" does, NaN included.
template <typename L, typename V = typename L::V>
[[gnu::always_inline]] inline int slab_steps(V tmin, V tmax, V tymin, V tymax, V tzmin, V tzmax, V t_limit,
                                             V& t_enter) {
    V miss = L::bit_or(L::gt(tmin, tymax), L::gt(tymin, tmax));
    tmin = L::max(tymin, tmin);
    tmax = L::min(tymax, tmax);
    miss = L::bit_or(miss, L::bit_or(L::gt(tmin, tzmax), L::gt(tzmin, tmax)));
    tmin = L::max(tzmin, tmin);
    tmax = L::min(tzmax, tmax);
    const V pass = L::bit_and(L::gt(t_limit, tmin), L::ge(tmax, L::zero()));
    t_enter = tmin;
    return L::mask(L::and_not(miss, pass));
}

// The ray with each of its components in all lanes, for several boxes at once.
template <typename L>
struct WideRay {
    typename L::V origin[3], inv_dir[3];
    [[gnu::always_inline]] explicit WideRay(const Ray& ray)
        : origin{L::set1(ray.origin.x), L::set1(ray.origin.y), L::set1(ray.origin.z)},
          inv_dir{L::set1(ray.inv_dir.x), L::set1(ray.inv_dir.y), L::set1(ray.inv_dir.z)} {}
};

// The ray's octant: bit 0, 1, 2 set where inv_dir is negative on x, y, z.
inline int ray_octant(const Ray& ray) { return ray.sign[0] | ray.sign[1] << 1 | ray.sign[2] << 2; }

// box_test on kWidth boxes stored by plane, box by box in the lanes, L::kCount boxes a
// step: planes[0..2] the lower x, y and z of the boxes, planes[3..5] the upper ones, for
// a ray of the given octant (which fixes the near planes at compile time). Returns bit k
// for box k, and each box's entry distance (box_test's final tmin) in t_enter[k]: a box
// that passed passes again later exactly when the then limit is above its entry distance.
// The rows must be aligned for L::load, and t_enter for L::store.
template <typename L, int kOctant, int kWidth>
[[gnu::always_inline]] inline int wide_test(const float (*planes)[kWidth], const WideRay<L>& r, float t_limit,
                                            float* t_enter) {
    static_assert(kWidth % L::kCount == 0);
    using V = typename L::V;
    constexpr bool kNegX = kOctant & 1, kNegY = kOctant & 2, kNegZ = kOctant & 4;
    const V limit = L::set1(t_limit);
    int entered = 0;
    for (int first = 0; first < kWidth; first += L::kCount) {
        // Axis by axis into named values: an array of them filled in a loop stays on the
        // stack, and the AVX walk then stores and reloads every distance.
        const auto slab = [&](int axis, bool negative, V& t_near, V& t_far) {
            const V low = L::load(planes[axis] + first), high = L::load(planes[axis + 3] + first);
            t_near = L::mul(L::sub(negative ? high : low, r.origin[axis]), r.inv_dir[axis]);
            t_far = L::mul(L::sub(negative ? low : high, r.origin[axis]), r.inv_dir[axis]);
        };
        V tmin, tmax, tymin, tymax, tzmin, tzmax, entries;
        slab(0, kNegX, tmin, tmax);
        slab(1, kNegY, tymin, tymax);
        slab(2, kNegZ, tzmin, tzmax);
        entered |= slab_steps<L>(tmin, tmax, tymin, tymax, tzmin, tzmax, limit, entries) << first;
        L::store(t_enter + first, entries);
    }
    return entered;
}
