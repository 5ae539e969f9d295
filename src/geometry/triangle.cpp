#include "geometry/triangle.h"

#include "geometry/plane.h"

constexpr float kMinTriangleDistance = 1e-9f;

Vec3 Triangle::normal_at(Vec3) const { return normal; }

bool Triangle::intersect(const Ray& ray, HitRecord& hit) const {
    float t;
    if (!plane_crossing(vertex_a, normal, ray.origin, ray.dir, t)) return false;
    // Distance first: most candidates of a mesh lie behind the closest hit so far.
    if (!(t > kMinTriangleDistance && t < hit.t)) return false;
    const Vec3 p = ray.origin + ray.dir * t;
    // The normal follows the vertex order, so this accepts rays from either side;
    // points on an edge are inside.
    if (dot(normal, cross(vertex_b - vertex_a, p - vertex_a)) < 0) return false;
    if (dot(normal, cross(vertex_c - vertex_b, p - vertex_b)) < 0) return false;
    if (dot(normal, cross(vertex_a - vertex_c, p - vertex_c)) < 0) return false;
    hit.t = t;
    return true;
}

Vec3 Triangle::center() const { return (vertex_a + vertex_b + vertex_c) * 0.33333f; }

void Triangle::compute_normal() { normal = normalized(cross(vertex_b - vertex_a, vertex_c - vertex_b)); }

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
    update();
}
