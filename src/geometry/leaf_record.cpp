#include "geometry/leaf_record.h"

#include <cassert>
#include <typeinfo>

LeafRecord make_leaf_record(const PrimitiveBase* prim) {
    assert(prim != nullptr);
    LeafRecord leaf;
    leaf.prim = prim;
    if (typeid(*prim) == typeid(Triangle)) {
        const auto* tri = static_cast<const Triangle*>(prim);
        leaf.kind = LeafKind::kTriangle;
        leaf.geometry[0] = tri->vertex_a;
        leaf.geometry[1] = tri->vertex_b;
        leaf.geometry[2] = tri->vertex_c;
        leaf.geometry[3] = tri->normal;
        leaf.perimeter = l1_perimeter(tri->vertex_a, tri->vertex_b, tri->vertex_c);
    } else if (typeid(*prim) == typeid(Sphere)) {
        leaf.kind = LeafKind::kSphere;
        leaf.geometry[0] = prim->pos;
        leaf.geometry[1] = {prim->radius, 0, 0};
    }
    return leaf;
}
