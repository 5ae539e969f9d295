#pragma once
// The builder's orders of the bounded primitives, and a box held in SSE lanes for the
// passes that grow unions record by record. The lanes grow with the same comparisons as
// grow() on Bounds3, so every union and area comes out bit for bit the same.
#include <emmintrin.h>  // SSE2, which every x86-64 has

#include <cstddef>
#include <cstdint>

#include "core/bounds3.h"
#include "geometry/stack_bvh_storage.h"

// One order of the builder's members, as two arrays side by side: the passes that grow
// boxes read no ids, and those that follow ids read no boxes. The boxes hold one spare box
// behind the last, into which RecordBox::load of the last box reaches.
static_assert(sizeof(Bounds3) == 24);
struct RecordOrder {
    BlockArray<Bounds3> boxes;
    BlockArray<uint32_t> ids;

    explicit RecordOrder(uint32_t members = 0)
        : boxes(members == 0 ? 0 : size_t{members} + 1), ids(members) {
        if (members > 0) boxes[members] = {};
    }
};

// A box as two vectors: lanes 0 to 2 hold the corner's x, y, z; lane 3 is never read.
struct RecordBox {
    __m128 lo = _mm_set1_ps(kEmptyBoxLimit);
    __m128 hi = _mm_set1_ps(-kEmptyBoxLimit);

    // Both corners in two unaligned loads: the upper one reaches into the box behind it
    // (a RecordOrder keeps one behind its last).
    static RecordBox load(const Bounds3* box) {
        const float* f = &box->lo.x;
        return {_mm_loadu_ps(f), _mm_loadu_ps(f + 3)};
    }
    static RecordBox of(const Bounds3& box) {
        return {_mm_setr_ps(box.lo.x, box.lo.y, box.lo.z, 0), _mm_setr_ps(box.hi.x, box.hi.y, box.hi.z, 0)};
    }

    // grow(): std::min(a, b) is b < a ? b : a, which _mm_min_ps(b, a) gives, NaN included.
    void grow(const RecordBox& other) {
        lo = _mm_min_ps(other.lo, lo);
        hi = _mm_max_ps(other.hi, hi);
    }
    // grow() where take holds, this box unchanged elsewhere, without a branch.
    void grow_if(const RecordBox& other, bool take) {
        const __m128 mask = _mm_castsi128_ps(_mm_set1_epi32(-static_cast<int32_t>(take)));
        lo = _mm_or_ps(_mm_and_ps(mask, _mm_min_ps(other.lo, lo)), _mm_andnot_ps(mask, lo));
        hi = _mm_or_ps(_mm_and_ps(mask, _mm_max_ps(other.hi, hi)), _mm_andnot_ps(mask, hi));
    }

    // surface_area(): the corner distances in lanes, their products in the same order.
    float area() const {
        const __m128 d = _mm_sub_ps(hi, lo);
        const float dx = _mm_cvtss_f32(d);
        const float dy = _mm_cvtss_f32(_mm_shuffle_ps(d, d, _MM_SHUFFLE(1, 1, 1, 1)));
        const float dz = _mm_cvtss_f32(_mm_movehl_ps(d, d));
        return 2 * (dx * dy + dx * dz + dy * dz);
    }

    // Whether lower <= upper on every axis: unions of such boxes grow their areas, which the
    // empty box's (lower above upper) does not bound.
    bool proper() const { return (_mm_movemask_ps(_mm_cmpgt_ps(lo, hi)) & 7) == 0; }

    Bounds3 bounds() const {
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, lo);
        _mm_store_ps(h, hi);
        return {{l[0], l[1], l[2]}, {h[0], h[1], h[2]}};
    }
};
