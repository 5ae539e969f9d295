/*
 * Supplies the defaults for kinds that override nothing: never hit, centred at pos.
 */
#include "geometry/primitive.h"

#include <cassert>

#include "core/scene.h"

Vec3 PrimitiveBase::normal_at(Vec3) const { return {}; }

bool PrimitiveBase::intersect(const Ray&, HitRecord&) const { return false; }

Vec3 PrimitiveBase::center() const { return pos; }

void PrimitiveBase::update() {}

void add_primitive(PrimitiveBase* object) {
    assert(object != nullptr);
    // Read before the append, the size is the new object's index: 0 for the first.
    object->objnum = static_cast<int32_t>(scene.primitives.size());
    scene.primitives.push_back(object);
}
