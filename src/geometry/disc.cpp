#include "geometry/disc.h"

#include <algorithm>
#include <cmath>

#include "geometry/plane.h"

Vec3 Disc::normal_at(Vec3) const { return normal; }

float Disc::distance(Vec3 origin, Vec3 direction) const {
    float t;
    if (!plane_crossing(pos, normal, origin, direction, t)) return 0;
    const Vec3 p = origin + direction * t;
    // Written so that a NaN radius or point gives no hit.
    if (!(length(p - pos) <= radius)) return 0;
    return t;
}

bool Disc::intersect(const Ray& ray, HitRecord& hit) const {
    const float t = distance(ray.origin, ray.dir);
    if (!(t > 0 && t < hit.t)) return false;
    hit.t = t;
    return true;
}

void Disc::update() {
    // On each axis the disc reaches radius * sin(angle between the axis and the normal).
    const Vec3 n = normalized(normal);
    auto reach = [this](float n_axis) { return radius * std::sqrt(std::max(0.0f, 1 - n_axis * n_axis)); };
    const Vec3 r{reach(n.x), reach(n.y), reach(n.z)};
    bounds_min = pos - r;
    bounds_max = pos + r;
}
