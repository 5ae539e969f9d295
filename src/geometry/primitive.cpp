/*
 * Supplies the fallback behaviour of scene objects and keeps scene.primitives, where an object's
 * own objnum equals its index. Adding numbers and appends; releasing drops the front of the list
 * and restores that match for the rest. Mesh faces follow their mesh's first_objnum instead.
 */
#include "geometry/primitive.h"

#include <cassert>
#include <cstddef>
#include <vector>

#include "core/name_table.h"
#include "core/scene.h"
#include "geometry/triangle_mesh.h"

namespace {

constexpr NameEntry<int32_t> kKindWords[] = {
    {"sphere", kSphere},       {"plane", kPlane},       {"disc", kDisc},
    {"cylinder", kCylinder},   {"rectangle", kRectangle}, {"triangle", kTriangle},
    {"line_segment", kLineSegment},
};

}  // namespace

Vec3 PrimitiveBase::normal_at(Vec3) const { return {}; }

// A kind that does not override this is never hit, and the hit record stays untouched.
bool PrimitiveBase::intersect(const Ray&, HitRecord&) const { return false; }

Vec3 PrimitiveBase::center() const { return pos; }

void PrimitiveBase::update() {}

void PrimitiveBase::surface_colours(Vec3, int32_t, Color& ambient_colour, Color& diffuse_colour) const {
    ambient_colour = ambient;
    diffuse_colour = diffuse;
}

void add_primitive(PrimitiveBase* object) {
    assert(object != nullptr);
    // The size before the append is the new entry's index.
    object->objnum = static_cast<int32_t>(scene.primitives.size());
    scene.primitives.push_back(object);
}

void release_primitives_before(size_t first) {
    std::vector<PrimitiveBase*>& list = scene.primitives;
    assert(first <= list.size());
    // Entries that are mesh faces are skipped, since the list does not own them.
    for (size_t i = 0; i < first; ++i)
        if (list[i]->face_at(i) < 0) delete list[i];
    // A mesh's faces lie all before first or all after it: a load adds them at once.
    std::erase_if(scene.meshes, [first](TriangleMesh* mesh) {
        if (static_cast<size_t>(mesh->first_objnum) >= first) return false;
        delete mesh;
        return true;
    });
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(first));
    // Remaining meshes start at first or later, so this stays non-negative: with first 3, 5
    // becomes 2.
    for (TriangleMesh* mesh : scene.meshes) mesh->first_objnum -= static_cast<int32_t>(first);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->face_at(i) < 0) list[i]->objnum = static_cast<int32_t>(i);
}

const char* kind_word(int32_t type) { return word_of(kKindWords, type); }
