/*
 * Intersects rays with a flat triangle using a unit normal stored ahead of time, so any change to
 * the vertices must be followed by update().
 */
#include "geometry/triangle.h"

Vec3 Triangle::normal_at(Vec3) const { return normal; }

bool Triangle::intersect(const Ray& ray, HitRecord& hit) const {
    return triangle_hit(vertex_a, vertex_b, vertex_c, normal, ray, hit);
}

Vec3 Triangle::center() const { return (vertex_a + vertex_b + vertex_c) * 0.33333f; }

// Vertex order picks the side: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping two vertices
// flips it.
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
