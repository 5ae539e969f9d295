#pragma once
// A sphere: pos is the centre.
#include <algorithm>
#include <cmath>

#include "geometry/primitive.h"

class Sphere : public PrimitiveBase {
public:
    Sphere() : PrimitiveBase(kSphere) {}
    Vec3 normal_at(Vec3 p) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    void update() override;
};

// Absolute, in scene units: a ray leaving the surface does not find the same sphere again.
inline constexpr float kMinSphereDistance = 0.1f;

// The sphere test: lowers hit.t to the accepted crossing when it is nearer. Sphere::intersect
// and the accelerator's leaf records both test through this, so they agree bit for bit.
inline bool sphere_hit(Vec3 centre, float radius, const Ray& ray, HitRecord& hit) {
    const Vec3 o = ray.origin - centre;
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
