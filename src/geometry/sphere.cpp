#include "geometry/sphere.h"

#include <algorithm>
#include <cmath>

// Absolute, in scene units: a ray leaving the surface does not find the same sphere again.
constexpr float kMinSphereDistance = 0.1f;

Vec3 Sphere::normal_at(Vec3 p) const { return p - pos; }

bool Sphere::intersect(const Ray& ray, HitRecord& hit) const {
    const Vec3 o = ray.origin - pos;
    const Vec3 d = ray.dir;
    const float a = dot(d, d);
    const float b = dot(o, d);
    const float c = dot(o, o) - radius * radius;
    const float disc = b * b - a * c;
    if (disc < 0) return false;
    const float s = std::sqrt(disc);
    const float t0 = (-b - s) / a;
    const float t1 = (s - b) / a;
    float t;
    if (t1 < kMinSphereDistance && t0 < kMinSphereDistance) return false;
    if (t1 <= kMinSphereDistance) {
        t = t0;
    } else if (t0 <= kMinSphereDistance) {
        t = t1;
    } else {
        t = std::min(t0, t1);
    }
    // NaN from a zero direction or NaN fields fails this comparison: no hit.
    if (!(hit.t > t)) return false;
    hit.t = t;
    return true;
}

void Sphere::update() {
    const Vec3 r{radius, radius, radius};
    bounds_min = pos - r;
    bounds_max = pos + r;
}
