/*
 * Intersects a flat triangle and works out the normal and colours at a point on it. A shading
 * index of 0 or more picks a face in the shared mesh_shading tables, whose corner indices select
 * the normals, colours and texture coordinates to blend by the point's corner weights. A negative
 * index leaves the facet normal and the triangle's own colours. Intersection and shading both read
 * the stored normal, so it has to be recomputed when a vertex changes, as set_vertices does
 * through update.
 */
#include "geometry/triangle.h"

#include <cassert>
#include <vector>

#include "geometry/mesh_shading.h"

namespace {

// Null for a negative index. The pointer reaches into mesh_shading.faces, so it must not be kept
// across a change to that vector's size.
const FaceShading* face_of(int32_t shading) {
    assert(shading < static_cast<int32_t>(mesh_shading.faces.size()));
    return shading >= 0 ? &mesh_shading.faces[static_cast<size_t>(shading)] : nullptr;
}

template <typename T>
T blend(const std::vector<T>& values, const int32_t (&corner)[3], Corners w) {
    return values[static_cast<size_t>(corner[0])] * w.a + values[static_cast<size_t>(corner[1])] * w.b +
           values[static_cast<size_t>(corner[2])] * w.c;
}

Uv blend_uv(const int32_t (&corner)[3], Corners w) {
    const Uv& a = mesh_shading.uvs[static_cast<size_t>(corner[0])];
    const Uv& b = mesh_shading.uvs[static_cast<size_t>(corner[1])];
    const Uv& c = mesh_shading.uvs[static_cast<size_t>(corner[2])];
    return {a.u * w.a + b.u * w.b + c.u * w.c, a.v * w.a + b.v * w.b + c.v * w.c};
}

}  // namespace

Vec3 shaded_normal(const Vec3 (&corners)[3], Vec3 normal, int32_t shading, Vec3 p) {
    const FaceShading* face = face_of(shading);
    if (!face || !smooth_normals || !face->has_normals()) return normal;
    Vec3 n = blend(mesh_shading.normals, face->normal, corner_weights(corners[0], corners[1], corners[2], normal, p));
    // Opposite normals at weights 0.5, 0.5 and 0 sum to zero, which has no direction. Negating the
    // greater-than sends a NaN sum to the facet normal too.
    if (!(dot(n, n) > kNormalizeEpsilon * kNormalizeEpsilon)) return normal;  // the corners' normals cancel
    n = normalized(n);
    // Turned where needed to lie on the facet normal's side.
    return dot(n, normal) < 0 ? -n : n;
}

// Multiplies into the colours passed in, so the caller sets both first. Corner colours tint only
// the diffuse one.
void shaded_colours(const Vec3 (&corners)[3], Vec3 normal, int32_t shading, Vec3 p, Color& ambient_colour,
                    Color& diffuse_colour) {
    const FaceShading* face = face_of(shading);
    if (!face) return;
    const Corners w = corner_weights(corners[0], corners[1], corners[2], normal, p);
    if (face->has_colours()) diffuse_colour = diffuse_colour * blend(mesh_shading.colours, face->colour, w);
    if (!face->has_uvs()) return;
    const Uv uv = blend_uv(face->uv, w);
    // White is the neutral factor: with neither map, the ambient colour is multiplied by 1.
    Color diffuse_texel{1, 1, 1};
    if (face->diffuse_map >= 0) {
        diffuse_texel = sample_map(mesh_shading.maps[static_cast<size_t>(face->diffuse_map)], uv);
        diffuse_colour = diffuse_colour * diffuse_texel;
    }
    // Without a map of its own the ambient colour takes the diffuse map's texel, so the
    // side away from the light shows the picture too.
    ambient_colour = ambient_colour * (face->ambient_map >= 0
                                           ? sample_map(mesh_shading.maps[static_cast<size_t>(face->ambient_map)], uv)
                                           : diffuse_texel);
}

Vec3 Triangle::normal_at(Vec3 p) const { return shaded_normal({vertex_a, vertex_b, vertex_c}, normal, shading, p); }

void Triangle::surface_colours(Vec3 p, int32_t, Color& ambient_colour, Color& diffuse_colour) const {
    ambient_colour = ambient;
    diffuse_colour = diffuse;
    shaded_colours({vertex_a, vertex_b, vertex_c}, normal, shading, p, ambient_colour, diffuse_colour);
}

bool Triangle::triangle_corners(int32_t, Vec3 (&corners)[3]) const {
    corners[0] = vertex_a;
    corners[1] = vertex_b;
    corners[2] = vertex_c;
    return true;
}

bool Triangle::intersect(const Ray& ray, HitRecord& hit) const {
    return triangle_hit(vertex_a, vertex_b, vertex_c, normal, ray, hit);
}

Vec3 Triangle::center() const { return triangle_center(vertex_a, vertex_b, vertex_c); }

void Triangle::compute_normal() { normal = facet_normal(vertex_a, vertex_b, vertex_c); }

void Triangle::update() {
    compute_normal();
    // Grown from the current box, not reset.
    grow_box(bounds_min, bounds_max, vertex_a);
    grow_box(bounds_min, bounds_max, vertex_b);
    grow_box(bounds_min, bounds_max, vertex_c);
}

void Triangle::set_vertices(Vec3 a, Vec3 b, Vec3 c) {
    vertex_a = a;
    vertex_b = b;
    vertex_c = c;
    // Comes last because the normal and the box are computed from all three new corners.
    update();
}
