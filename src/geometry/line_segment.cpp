#include "geometry/line_segment.h"

#include <cmath>

// The ray is taken as a segment this long.
constexpr float kRayReach = 99999;
// Half width of the tube per unit of distance from the ray's origin.
constexpr float kTubeSlope = 0.002f;
constexpr float kBourkeEpsilon = 1e-9f;

static bool is_tiny(Vec3 v) {
    return std::fabs(v.x) < kBourkeEpsilon && std::fabs(v.y) < kBourkeEpsilon &&
           std::fabs(v.z) < kBourkeEpsilon;
}

Vec3 LineSegment::normal_at(Vec3) const { return {1, 1, 1}; }

float LineSegment::distance(Vec3 origin, Vec3 direction) const {
    // Closest approach of two segments (Bourke): p1..p2 the ray, p3..p4 this segment.
    const Vec3 p21 = direction * kRayReach;
    const Vec3 p43 = normal * length;
    if (is_tiny(p21) || is_tiny(p43)) return 0;
    const Vec3 p13 = origin - pos;
    const float d1343 = dot(p13, p43);
    const float d4321 = dot(p43, p21);
    const float d1321 = dot(p13, p21);
    const float d4343 = dot(p43, p43);
    const float d2121 = dot(p21, p21);
    const float denom = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denom) < kBourkeEpsilon) return 0;
    const float mua = (d1343 * d4321 - d1321 * d4343) / denom;
    const float mub = (d1343 + d4321 * mua) / d4343;
    if (mua < 0 || mub < 0) return 0;
    const Vec3 on_ray = origin + p21 * mua;
    const Vec3 on_segment = pos + p43 * mub;
    if (::length(on_segment - pos) > length) return 0;
    const float t = ::length(on_ray - origin);
    const float gap = ::length(on_ray - on_segment);
    return kTubeSlope * t > gap ? t : 0;
}

bool LineSegment::intersect(const Ray& ray, HitRecord& hit) const {
    const float t = distance(ray.origin, ray.dir);
    if (!(t > 0 && t < hit.t)) return false;
    hit.t = t;
    return true;
}

void LineSegment::update() {
    if (radius > 0) {
        length = radius;
    } else {
        normal = normal - pos;  // the given end point becomes a direction
        length = ::length(normal);
    }
    normalize(normal);
}
