#pragma once
// The ray-box slab test of the accelerator: one box at a time, and the two children of a
// node at once in SSE lanes. Both give, box for box, the same answer from the same float
// operations; the pair test only trades the early exits for lane masks.
#include <emmintrin.h>  // SSE2, which every x86-64 has

#include <cstdint>

#include "core/ray.h"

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
// tmin) in t_enter. max_ps(a, b) and min_ps(a, b) return b unless the comparison holds,
// as box_test's "if (a > b) b = a" does, NaN included.
[[gnu::always_inline]] inline int slab_steps(__m128 tmin, __m128 tmax, __m128 tymin, __m128 tymax, __m128 tzmin,
                                             __m128 tzmax, __m128 t_limit, __m128& t_enter) {
    __m128 miss = _mm_or_ps(_mm_cmpgt_ps(tmin, tymax), _mm_cmpgt_ps(tymin, tmax));
    tmin = _mm_max_ps(tymin, tmin);
    tmax = _mm_min_ps(tymax, tmax);
    miss = _mm_or_ps(miss, _mm_or_ps(_mm_cmpgt_ps(tmin, tzmax), _mm_cmpgt_ps(tzmin, tmax)));
    tmin = _mm_max_ps(tzmin, tmin);
    tmax = _mm_min_ps(tzmax, tmax);
    const __m128 pass = _mm_and_ps(_mm_cmpgt_ps(t_limit, tmin), _mm_cmpge_ps(tmax, _mm_setzero_ps()));
    t_enter = tmin;
    return _mm_movemask_ps(_mm_andnot_ps(miss, pass));
}

// The ray laid out for two boxes side by side: lanes (a, b, a, b) of the x/y vectors are
// box a's x, box b's x, box a's y, box b's y; the z vectors repeat z.
struct PairRay {
    __m128 origin_xy, inv_xy;
    __m128 origin_z, inv_z;
    uint8_t sign[3];
    explicit PairRay(const Ray& ray)
        : origin_xy(_mm_setr_ps(ray.origin.x, ray.origin.x, ray.origin.y, ray.origin.y)),
          inv_xy(_mm_setr_ps(ray.inv_dir.x, ray.inv_dir.x, ray.inv_dir.y, ray.inv_dir.y)),
          origin_z(_mm_set1_ps(ray.origin.z)),
          inv_z(_mm_set1_ps(ray.inv_dir.z)),
          sign{ray.sign[0], ray.sign[1], ray.sign[2]} {}
};

// The ray's octant: bit 0, 1, 2 set where inv_dir is negative on x, y, z.
inline int ray_octant(const Ray& ray) { return ray.sign[0] | ray.sign[1] << 1 | ray.sign[2] << 2; }

// box_test on two boxes stored one after the other, 32 bytes apart, each as box_test
// reads them, for a ray of the given octant (which fixes the near planes at compile
// time). Returns bit 0 for the first box and bit 1 for the second, and each box's entry
// distance (box_test's final tmin) in lanes 0 and 1 of t_enter: a box that passed passes
// again later exactly when the then limit is above its entry distance.
template <int kOctant>
inline int pair_test(const float* boxes, const PairRay& r, float t_limit, __m128& t_enter) {
    const __m128 a_low = _mm_load_ps(boxes);       // a: min x, min y, min z, max x
    const __m128 a_high = _mm_load_ps(boxes + 4);  // a: max y, max z, (rest of the node)
    const __m128 b_low = _mm_load_ps(boxes + 8);
    const __m128 b_high = _mm_load_ps(boxes + 12);
    const __m128 mins_xy = _mm_unpacklo_ps(a_low, b_low);      // a.min x, b.min x, a.min y, b.min y
    const __m128 minz_maxx = _mm_unpackhi_ps(a_low, b_low);    // a.min z, b.min z, a.max x, b.max x
    const __m128 maxy_maxz = _mm_unpacklo_ps(a_high, b_high);  // a.max y, b.max y, a.max z, b.max z
    const __m128 maxs_xy = _mm_shuffle_ps(minz_maxx, maxy_maxz, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 z_planes = _mm_shuffle_ps(minz_maxx, maxy_maxz, _MM_SHUFFLE(3, 2, 1, 0));

    const __m128 t_mins = _mm_mul_ps(_mm_sub_ps(mins_xy, r.origin_xy), r.inv_xy);
    const __m128 t_maxs = _mm_mul_ps(_mm_sub_ps(maxs_xy, r.origin_xy), r.inv_xy);
    // Near planes: the min plane where the axis runs toward higher coordinates.
    constexpr bool kNegX = kOctant & 1, kNegY = kOctant & 2, kNegZ = kOctant & 4;
    constexpr int kAll = _MM_SHUFFLE(3, 2, 1, 0);
    __m128 near_xy, far_xy;
    if constexpr (!kNegX && !kNegY) near_xy = t_mins, far_xy = t_maxs;
    if constexpr (kNegX && kNegY) near_xy = t_maxs, far_xy = t_mins;
    if constexpr (!kNegX && kNegY) near_xy = _mm_shuffle_ps(t_mins, t_maxs, kAll), far_xy = _mm_shuffle_ps(t_maxs, t_mins, kAll);
    if constexpr (kNegX && !kNegY) near_xy = _mm_shuffle_ps(t_maxs, t_mins, kAll), far_xy = _mm_shuffle_ps(t_mins, t_maxs, kAll);
    const __m128 tz = _mm_mul_ps(_mm_sub_ps(z_planes, r.origin_z), r.inv_z);  // min a, min b, max a, max b
    const __m128 tz_high = _mm_movehl_ps(tz, tz);
    const __m128 tzmin = kNegZ ? tz_high : tz;
    const __m128 tzmax = kNegZ ? tz : tz_high;

    const __m128 tymin = _mm_movehl_ps(near_xy, near_xy), tymax = _mm_movehl_ps(far_xy, far_xy);
    return slab_steps(near_xy, far_xy, tymin, tymax, tzmin, tzmax, _mm_set1_ps(t_limit), t_enter) & 3;
}
