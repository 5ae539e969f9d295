#include "geometry/primitive.h"

#include <cassert>

#include "core/name_table.h"
#include "core/scene.h"

namespace {

constexpr NameEntry<int32_t> kKindWords[] = {
    {"sphere", kSphere},       {"plane", kPlane},       {"disc", kDisc},
    {"cylinder", kCylinder},   {"rectangle", kRectangle}, {"triangle", kTriangle},
    {"line_segment", kLineSegment},
};

}  // namespace

Vec3 PrimitiveBase::normal_at(Vec3) const { return {}; }

bool PrimitiveBase::intersect(const Ray&, HitRecord&) const { return false; }

Vec3 PrimitiveBase::center() const { return pos; }

void PrimitiveBase::update() {}

void PrimitiveBase::surface_colours(Vec3, Color& ambient_colour, Color& diffuse_colour) const {
    ambient_colour = ambient;
    diffuse_colour = diffuse;
}

void add_primitive(PrimitiveBase* object) {
    assert(object != nullptr);
    object->objnum = static_cast<int32_t>(scene.primitives.size());
    scene.primitives.push_back(object);
}

const char* kind_word(int32_t type) { return word_of(kKindWords, type); }
