#include "geometry/leaf_record.h"

#include <cassert>
#include <typeinfo>

namespace {

void triangle_leaf(LeafRecord& leaf, Vec3 a, Vec3 b, Vec3 c, Vec3 normal) {
    leaf.kind_and_face = static_cast<uint32_t>(LeafKind::kTriangle);
    leaf.geometry[0] = a;
    leaf.geometry[1] = b;
    leaf.geometry[2] = c;
    leaf.geometry[3] = normal;
    leaf.perimeter = l1_perimeter(a, b, c);
}

}  // namespace

LeafRecord make_leaf_record(const PrimitiveBase* prim, int32_t face) {
    assert(prim != nullptr && face >= -1 && face < kMaxMeshFaces);
    LeafRecord leaf;
    leaf.prim = prim;
    if (face >= 0) {
        Vec3 v[3];
        [[maybe_unused]] const bool triangle = prim->triangle_corners(face, v);
        assert(triangle);
        triangle_leaf(leaf, v[0], v[1], v[2], facet_normal(v[0], v[1], v[2]));
        leaf.kind_and_face |= static_cast<uint32_t>(face + 1) << 2;
    } else if (typeid(*prim) == typeid(Triangle)) {
        const auto* tri = static_cast<const Triangle*>(prim);
        triangle_leaf(leaf, tri->vertex_a, tri->vertex_b, tri->vertex_c, tri->normal);
    } else if (typeid(*prim) == typeid(Sphere)) {
        leaf.kind_and_face = static_cast<uint32_t>(LeafKind::kSphere);
        leaf.geometry[0] = prim->pos;
        leaf.geometry[1] = {prim->radius, 0, 0};
    }
    return leaf;
}
