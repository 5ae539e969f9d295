#pragma once
// The float lanes the box and triangle tests run in: four in SSE registers, which every
// x86-64 has, or eight in AVX registers. Code written once against these operations gives
// lane for lane the same IEEE results in both (no fused multiply-adds). The AVX operations
// carry their own target, so the program runs on processors without AVX as long as it
// only calls them behind a check of __builtin_cpu_supports ("avx2"); a caller made with
// [[gnu::target ("avx2"), gnu::flatten]] takes them all inline.
#include <immintrin.h>

// GCC takes a whole AVX walk inline into one AVX2 function (flatten). Clang refuses AVX
// values in the template functions on the way there, so a clang build (the fuzzers')
// always walks in four lanes.
#if defined(__clang__)
#define ORVEX_AVX_WALK 0
#else
#define ORVEX_AVX_WALK 1
#endif

// Whether the walks run in eight AVX lanes (set at start-up where the processor has AVX2)
// or in four SSE lanes. Both answer the same; tests turn it off to check the second way.
extern bool avx_lanes;

struct SseLanes {
    static constexpr int kCount = 4;
    using V = __m128;
    static V load(const float* p) { return _mm_load_ps(p); }
    static void store(float* p, V v) { _mm_store_ps(p, v); }
    static V set1(float x) { return _mm_set1_ps(x); }
    static V zero() { return _mm_setzero_ps(); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V abs(V a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }  // the sign bit cleared, as std::fabs
    // b unless a > b (a < b), as "if (a > b) b = a" does, NaN included.
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static V gt(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static V ge(V a, V b) { return _mm_cmpge_ps(a, b); }
    static V lt(V a, V b) { return _mm_cmplt_ps(a, b); }
    static V eq(V a, V b) { return _mm_cmpeq_ps(a, b); }
    static V bit_and(V a, V b) { return _mm_and_ps(a, b); }
    static V bit_or(V a, V b) { return _mm_or_ps(a, b); }
    static V and_not(V a, V b) { return _mm_andnot_ps(a, b); }  // ~a & b
    static int mask(V a) { return _mm_movemask_ps(a); }
};

struct AvxLanes {
    static constexpr int kCount = 8;
    using V = __m256;
    [[gnu::target("avx2")]] static V load(const float* p) { return _mm256_load_ps(p); }
    [[gnu::target("avx2")]] static void store(float* p, V v) { _mm256_store_ps(p, v); }
    [[gnu::target("avx2")]] static V set1(float x) { return _mm256_set1_ps(x); }
    [[gnu::target("avx2")]] static V zero() { return _mm256_setzero_ps(); }
    [[gnu::target("avx2")]] static V add(V a, V b) { return _mm256_add_ps(a, b); }
    [[gnu::target("avx2")]] static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    [[gnu::target("avx2")]] static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    [[gnu::target("avx2")]] static V div(V a, V b) { return _mm256_div_ps(a, b); }
    [[gnu::target("avx2")]] static V abs(V a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
    [[gnu::target("avx2")]] static V max(V a, V b) { return _mm256_max_ps(a, b); }
    [[gnu::target("avx2")]] static V min(V a, V b) { return _mm256_min_ps(a, b); }
    // The SSE comparisons' predicates: ordered, false where either side is NaN.
    [[gnu::target("avx2")]] static V gt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    [[gnu::target("avx2")]] static V ge(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
    [[gnu::target("avx2")]] static V lt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    [[gnu::target("avx2")]] static V eq(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    [[gnu::target("avx2")]] static V bit_and(V a, V b) { return _mm256_and_ps(a, b); }
    [[gnu::target("avx2")]] static V bit_or(V a, V b) { return _mm256_or_ps(a, b); }
    [[gnu::target("avx2")]] static V and_not(V a, V b) { return _mm256_andnot_ps(a, b); }
    [[gnu::target("avx2")]] static int mask(V a) { return _mm256_movemask_ps(a); }
};
