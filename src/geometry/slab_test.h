#pragma once
// The ray-box slab test of the accelerator: one box at a time, and four boxes at once in
// SSE lanes. Both give, box for box, the same answer from the same float operations; the
// four-box test only trades the early exits for lane masks.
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

// The ray with each of its components in all four lanes, for four boxes at once.
struct WideRay {
    __m128 origin[3], inv_dir[3];
    explicit WideRay(const Ray& ray)
        : origin{_mm_set1_ps(ray.origin.x), _mm_set1_ps(ray.origin.y), _mm_set1_ps(ray.origin.z)},
          inv_dir{_mm_set1_ps(ray.inv_dir.x), _mm_set1_ps(ray.inv_dir.y), _mm_set1_ps(ray.inv_dir.z)} {}
};

// The ray's octant: bit 0, 1, 2 set where inv_dir is negative on x, y, z.
inline int ray_octant(const Ray& ray) { return ray.sign[0] | ray.sign[1] << 1 | ray.sign[2] << 2; }

// box_test on four boxes stored by plane, box by box in the lanes: planes[0..2] the
// lower x, y and z of the four boxes, planes[3..5] the upper ones, for a ray of the given
// octant (which fixes the near planes at compile time). Returns bit k for box k, and each
// box's entry distance (box_test's final tmin) in lane k of t_enter: a box that passed
// passes again later exactly when the then limit is above its entry distance.
template <int kOctant>
[[gnu::always_inline]] inline int wide_test(const float (*planes)[4], const WideRay& r, float t_limit,
                                            __m128& t_enter) {
    const auto slab = [&](int axis, bool negative, __m128& t_near, __m128& t_far) {
        const __m128 low = _mm_load_ps(planes[axis]), high = _mm_load_ps(planes[axis + 3]);
        t_near = _mm_mul_ps(_mm_sub_ps(negative ? high : low, r.origin[axis]), r.inv_dir[axis]);
        t_far = _mm_mul_ps(_mm_sub_ps(negative ? low : high, r.origin[axis]), r.inv_dir[axis]);
    };
    __m128 tmin, tmax, tymin, tymax, tzmin, tzmax;
    slab(0, kOctant & 1, tmin, tmax);
    slab(1, kOctant & 2, tymin, tymax);
    slab(2, kOctant & 4, tzmin, tzmax);
    return slab_steps<SseLanes>(tmin, tmax, tymin, tymax, tzmin, tzmax, _mm_set1_ps(t_limit), t_enter);
}
