/*
 * Computes a sphere's normals, ray hits and bounding box.
 */
#include "geometry/sphere.h"

// Not unit length: radius long at the surface.
Vec3 Sphere::normal_at(Vec3 p) const { return p - pos; }

bool Sphere::intersect(const Ray& ray, HitRecord& hit) const { return sphere_hit(pos, radius, ray, hit); }

void Sphere::update() {
    const Vec3 r{radius, radius, radius};
    bounds_min = pos - r;
    bounds_max = pos + r;
}
