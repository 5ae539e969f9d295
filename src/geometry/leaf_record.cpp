/*
 * Packs one listed primitive or mesh face into a leaf record: the kind is settled first, the list
 * index is added last, and whatever gets no copied geometry keeps the default kind kOther.
 */
#include "geometry/leaf_record.h"

#include <cassert>
#include <typeinfo>

namespace {

void triangle_leaf(LeafRecord& leaf, Vec3 a, Vec3 b, Vec3 c) {
    leaf.kind_and_index = static_cast<uint32_t>(LeafKind::kTriangle);
    leaf.geometry[0] = a;
    leaf.geometry[1] = b;
    leaf.geometry[2] = c;
    leaf.facet_scale = unit_scale(facet_cross(a, b, c));
}

// A NaN component compares unequal, so a triangle with such a normal stays kOther.
bool same_vector(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

LeafRecord make_leaf_record(const PrimitiveBase* prim, int32_t face, uint32_t index) {
    assert(prim != nullptr && face >= -1 && index <= kMaxListed);
    LeafRecord leaf;
    if (face >= 0) {
        Vec3 v[3];
        [[maybe_unused]] const bool triangle = prim->triangle_corners(face, v);
        assert(triangle);
        triangle_leaf(leaf, v[0], v[1], v[2]);
    } else if (typeid(*prim) == typeid(Triangle)) {
        const auto* tri = static_cast<const Triangle*>(prim);
        const Vec3 a = tri->vertex_a, b = tri->vertex_b, c = tri->vertex_c;
        if (same_vector(tri->normal, facet_normal(a, b, c))) triangle_leaf(leaf, a, b, c);
    } else if (typeid(*prim) == typeid(Sphere)) {
        leaf.kind_and_index = static_cast<uint32_t>(LeafKind::kSphere);
        leaf.geometry[0] = prim->pos;
        leaf.geometry[1] = {prim->radius, 0, 0};
    }
    // The kind assignments above overwrite the whole word, so the index goes in last: a sphere at
    // index 5 gives 5 << 2 | 1 = 21.
    leaf.kind_and_index |= index << 2;
    return leaf;
}
