#pragma once
// What the accelerator keeps of each leaf's primitive, in leaf order next to its tree: the
// geometry of triangles and spheres, so that their leaves are tested from 44 bytes side by
// side instead of through a virtual call on a large object. Copied at build time, like the
// boxes.
#include <xmmintrin.h>

#include <cassert>
#include <cstdint>

#include "geometry/primitive.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"

enum class LeafKind : uint32_t {
    kTriangle,  // geometry: vertex_a, vertex_b, vertex_c; facet_scale: unit_scale of their facet_cross
    kSphere,    // geometry: centre, (radius, 0, 0)
    kOther,     // tested through the primitive's own intersect
};

// The most entries the accelerator's list may hold: a leaf record names its entry in 30 bits.
inline constexpr uint32_t kMaxListed = (1u << 30) - 1;

struct LeafRecord {
    Vec3 geometry[3];
    float facet_scale = 1;
    // The kind in the low two bits; above them the primitive's index in the list the
    // accelerator was built from, which gives the record (and for a mesh's face, the face).
    uint32_t kind_and_index = static_cast<uint32_t>(LeafKind::kOther);

    LeafKind kind() const { return static_cast<LeafKind>(kind_and_index & 3); }
    uint32_t index() const { return kind_and_index >> 2; }
};
static_assert(sizeof(LeafRecord) == 44);

// The leaf of the list's entry at index: prim, or its face (-1 for an object of its own).
// Only Triangle and Sphere themselves, and a mesh's faces, get the copied tests: a class
// derived from them may test differently, and a Triangle whose normal is not its
// corners' facet normal is tested through its own intersect.
LeafRecord make_leaf_record(const PrimitiveBase* prim, int32_t face, uint32_t index);

// The box of a triangle or sphere leaf, made from its record as the primitive makes its
// own (a triangle's grown from the empty box by its corners, as grow_box grows it): the
// lower and upper corner's x, y, z in lanes 0 to 2.
inline void leaf_corners(const LeafRecord& leaf, __m128& lo, __m128& hi) {
    // Lane 3 of each load is the next float of the record, never read.
    const float* g = &leaf.geometry[0].x;
    if (leaf.kind() == LeafKind::kTriangle) {
        lo = _mm_set1_ps(kEmptyBoxLimit);
        hi = _mm_set1_ps(-kEmptyBoxLimit);
        for (int corner = 0; corner < 3; ++corner) {
            const __m128 p = _mm_loadu_ps(g + 3 * corner);
            lo = _mm_min_ps(p, lo);
            hi = _mm_max_ps(p, hi);
        }
    } else {
        assert(leaf.kind() == LeafKind::kSphere);
        const __m128 centre = _mm_loadu_ps(g), radius = _mm_set1_ps(leaf.geometry[1].x);
        lo = _mm_sub_ps(centre, radius);
        hi = _mm_add_ps(centre, radius);
    }
}

// That box as six floats, lower x, y, z, upper x, y, z, as box_test reads it (box[6] and
// box[7] are scratch).
inline void leaf_box(const LeafRecord& leaf, float (&box)[8]) {
    __m128 lo, hi;
    leaf_corners(leaf, lo, hi);
    _mm_storeu_ps(box, lo);
    _mm_storeu_ps(box + 3, hi);
}

// The boxes of count (at most four) leaves side by side, by plane as wide_test reads
// them: lower x, y, z, upper x, y, z; lanes past count hold the empty box.
inline void leaf_boxes(const LeafRecord* first, int count, float (&planes)[6][4]) {
    assert(count >= 1 && count <= 4);
    __m128 lo[4], hi[4];
    for (int k = 0; k < 4; ++k) {
        if (k < count) {
            leaf_corners(first[k], lo[k], hi[k]);
        } else {
            lo[k] = _mm_set1_ps(kEmptyBoxLimit);
            hi[k] = _mm_set1_ps(-kEmptyBoxLimit);
        }
    }
    _MM_TRANSPOSE4_PS(lo[0], lo[1], lo[2], lo[3]);
    _MM_TRANSPOSE4_PS(hi[0], hi[1], hi[2], hi[3]);
    for (int axis = 0; axis < 3; ++axis) {
        _mm_store_ps(planes[axis], lo[axis]);
        _mm_store_ps(planes[axis + 3], hi[axis]);
    }
}

// A triangle leaf's facet normal, made as facet_normal makes it.
inline Vec3 leaf_normal(const LeafRecord& leaf) {
    assert(leaf.kind() == LeafKind::kTriangle);
    const Vec3* g = leaf.geometry;
    return facet_cross(g[0], g[1], g[2]) * leaf.facet_scale;
}

// The record of the list's entry a leaf names, and its face (-1 for an object of its own).
inline const PrimitiveBase* leaf_primitive(const LeafRecord& leaf, const PrimitiveBase* const* listed,
                                           int32_t& face) {
    const PrimitiveBase* prim = listed[leaf.index()];
    face = prim->face_at(leaf.index());
    return prim;
}

// The leaf primitive's intersect, with the same answer and the same hit.t; listed is the
// list the accelerator was built from.
inline bool leaf_intersect(const LeafRecord& leaf, const PrimitiveBase* const* listed, const Ray& ray,
                           HitRecord& hit) {
    const Vec3* g = leaf.geometry;
    switch (leaf.kind()) {
    case LeafKind::kTriangle:
        return triangle_hit(g[0], g[1], g[2], leaf_normal(leaf), ray, hit);
    case LeafKind::kSphere:
        return sphere_hit(g[0], g[1].x, ray, hit);
    case LeafKind::kOther:
        break;
    }
    return listed[leaf.index()]->intersect(ray, hit);  // whole objects only: faces are triangles
}
