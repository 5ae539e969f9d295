/*
 * Answers for single faces of a mesh through the record they share, reading corners and shading
 * from the mesh's arrays on demand. Facet normals are rebuilt from the corners, except where
 * face_normal is handed the one intersect left in the hit.
 */
#include "geometry/triangle_mesh.h"

#include <cassert>

#include "geometry/triangle.h"

int32_t MeshFaces::face_at(size_t list_index) const {
    // Subtracted in 64 bits, so an index below first_objnum turns negative and trips the assert;
    // with first_objnum 100, index 103 is face 3.
    const int64_t face = static_cast<int64_t>(list_index) - mesh->first_objnum;
    assert(face >= 0 && face < mesh->face_count());
    return static_cast<int32_t>(face);
}

bool MeshFaces::triangle_corners(int32_t face, Vec3 (&corners)[3]) const {
    mesh->face_corners(face, corners);
    return true;
}

Vec3 MeshFaces::face_normal(Vec3 p, int32_t face, Vec3 facet) const {
    const int32_t shading = mesh->face_shading(face);
    if (shading < 0 && !(facet == Vec3{})) return facet;
    Vec3 v[3];
    mesh->face_corners(face, v);
    const Vec3 n = facet_normal(v[0], v[1], v[2]);
    return shading < 0 ? n : shaded_normal(v, n, shading, p);
}

void MeshFaces::surface_colours(Vec3 p, int32_t face, Color& ambient_colour, Color& diffuse_colour) const {
    ambient_colour = ambient;
    diffuse_colour = diffuse;
    const int32_t shading = mesh->face_shading(face);
    if (shading < 0) return;  // a plain facet: the corners are not needed
    Vec3 v[3];
    mesh->face_corners(face, v);
    shaded_colours(v, facet_normal(v[0], v[1], v[2]), shading, p, ambient_colour, diffuse_colour);
}

bool MeshFaces::intersect(const Ray& ray, HitRecord& hit) const {
    // A negative face would index before the corner array.
    if (hit.face < 0) return false;
    Vec3 v[3];
    mesh->face_corners(hit.face, v);
    const Vec3 facet = facet_normal(v[0], v[1], v[2]);
    if (!triangle_hit(v[0], v[1], v[2], facet, ray, hit)) return false;
    // Written only after a hit, so a miss leaves the earlier facet beside its distance.
    hit.facet = facet;
    return true;
}

Triangle* MeshFaces::make_triangle(int32_t face) const {
    auto* t = new Triangle();
    // Copies the base fields alone; the object number and bounds among them belong to the shared
    // record, so both are replaced next.
    static_cast<PrimitiveBase&>(*t) = *this;
    t->objnum = face_objnum(face);
    t->bounds_min = {kEmptyBoxLimit, kEmptyBoxLimit, kEmptyBoxLimit};
    t->bounds_max = -t->bounds_min;
    Vec3 v[3];
    mesh->face_corners(face, v);
    t->set_vertices(v[0], v[1], v[2]);
    t->shading = mesh->face_shading(face);
    return t;
}
