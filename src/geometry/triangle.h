#pragma once
// A triangle given by its three vertices; the normal follows their order.
#include "geometry/plane.h"
#include "geometry/primitive.h"

class Triangle : public PrimitiveBase {
public:
    Triangle() : PrimitiveBase(kTriangle) {}
    // The facet normal, or where the face gives vertex normals (and smooth_normals is on),
    // their blend at p, turned to the facet normal's side so that back faces stay back faces.
    Vec3 normal_at(Vec3 p) const override;
    // Where the face gives vertex colours, the diffuse colour times their blend at p; where
    // it gives texture coordinates and its material a map, times the map's texel there.
    void surface_colours(Vec3 p, Color& ambient_colour, Color& diffuse_colour) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    Vec3 center() const override;
    void update() override;
    void compute_normal();
    void set_vertices(Vec3 a, Vec3 b, Vec3 c);

    Vec3 vertex_a, vertex_b, vertex_c;
    int32_t shading = -1;  // its record in mesh_shading.faces; -1 for a plain facet
};

inline constexpr float kMinTriangleDistance = 1e-9f;

// The triangle test on vertices a, b, c with the normal of their order: lowers hit.t to the
// crossing when it is nearer and inside. Triangle::intersect and the accelerator's leaf
// records both test through this, so they agree bit for bit.
inline bool triangle_hit(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, const Ray& ray, HitRecord& hit) {
    float t;
    if (!plane_crossing(a, normal, ray.origin, ray.dir, t)) return false;
    // Distance first: most candidates of a mesh lie behind the closest hit so far.
    if (!(t > kMinTriangleDistance && t < hit.t)) return false;
    const Vec3 p = ray.origin + ray.dir * t;
    // The normal follows the vertex order, so this accepts rays from either side;
    // points on an edge are inside.
    if (dot(normal, cross(b - a, p - a)) < 0) return false;
    if (dot(normal, cross(c - b, p - b)) < 0) return false;
    if (dot(normal, cross(a - c, p - c)) < 0) return false;
    hit.t = t;
    return true;
}
