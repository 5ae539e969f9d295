#pragma once
// Four rays prepared at once in SSE lanes: the square roots and divisions of prepare_ray,
// four at a time, which give bit for bit its results (both round each operation once).
#include <emmintrin.h>  // SSE2, which every x86-64 has

#include "core/ray.h"

// rays[i] := a ray from origin prepared as prepare_ray (rays[i], (dx[i], dy[i], dz[i])).
inline void prepare_ray_quad(Ray* rays, Vec3 origin, __m128 dx, __m128 dy, __m128 dz) {
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
    // normalize: lanes of length kNormalizeEpsilon or less (or NaN) stay as they are.
    const __m128 scaled = _mm_cmpgt_ps(len, _mm_set1_ps(kNormalizeEpsilon));
    const __m128 scale = _mm_div_ps(_mm_set1_ps(1.0f), len);
    const auto normalize_lanes = [&](__m128 d) {
        return _mm_or_ps(_mm_and_ps(scaled, _mm_mul_ps(d, scale)), _mm_andnot_ps(scaled, d));
    };
    dx = normalize_lanes(dx), dy = normalize_lanes(dy), dz = normalize_lanes(dz);
    alignas(16) float d[3][4], inv[3][4];
    _mm_store_ps(d[0], dx), _mm_store_ps(d[1], dy), _mm_store_ps(d[2], dz);
    _mm_store_ps(inv[0], slab_inverse(dx)), _mm_store_ps(inv[1], slab_inverse(dy));
    _mm_store_ps(inv[2], slab_inverse(dz));
    for (int lane = 0; lane < 4; ++lane) {
        Ray& ray = rays[lane];
        ray.origin = origin;
        ray.dir = {d[0][lane], d[1][lane], d[2][lane]};
        ray.inv_dir = {inv[0][lane], inv[1][lane], inv[2][lane]};
        set_ray_slabs(ray);
    }
}
