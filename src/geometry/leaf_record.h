#pragma once
// What the accelerator keeps of each leaf's primitive, in leaf order next to its tree: the
// geometry of triangles and spheres, so that their leaves are tested from one cache line
// instead of through a virtual call on a large object. Copied at build time, like the boxes.
#include <cstdint>

#include "geometry/primitive.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"
#include "geometry/triangle_mesh.h"

enum class LeafKind : uint32_t {
    kTriangle,  // geometry: vertex_a, vertex_b, vertex_c, normal; perimeter: their l1_perimeter
    kSphere,    // geometry: centre, (radius, 0, 0)
    kOther,     // tested through the primitive's own intersect
};

struct alignas(64) LeafRecord {
    Vec3 geometry[4];
    // The kind in the low two bits; above them 1 + the face prim stands for, or 0
    // (kMaxMeshFaces keeps it in the bits).
    uint32_t kind_and_face = static_cast<uint32_t>(LeafKind::kOther);
    float perimeter = 0;  // triangles: what the slack of their edges grows with
    const PrimitiveBase* prim = nullptr;

    LeafKind kind() const { return static_cast<LeafKind>(kind_and_face & 3); }
    int32_t face() const { return static_cast<int32_t>(kind_and_face >> 2) - 1; }
};
static_assert(sizeof(LeafRecord) == 64);

// The leaf of prim, or of its face (-1 for an object of its own). Only Triangle and Sphere
// themselves, and a mesh's faces, get the copied tests: a class derived from them may test
// differently.
LeafRecord make_leaf_record(const PrimitiveBase* prim, int32_t face);

// The leaf primitive's intersect, with the same answer and the same hit.t.
inline bool leaf_intersect(const LeafRecord& leaf, const Ray& ray, HitRecord& hit) {
    const Vec3* g = leaf.geometry;
    switch (leaf.kind()) {
    case LeafKind::kTriangle:
        return triangle_hit(g[0], g[1], g[2], g[3], leaf.perimeter, ray, hit);
    case LeafKind::kSphere:
        return sphere_hit(g[0], g[1].x, ray, hit);
    case LeafKind::kOther:
        break;
    }
    return leaf.prim->intersect(ray, hit);  // whole objects only: faces are triangles
}
