#include "geometry/cylinder.h"

#include <cmath>

#include "core/debug_log.h"

Vec3 Cylinder::normal_at(Vec3 p) const {
    debug_log(2, " _normal_sphere_hyper\n");
    // The part of p - pos perpendicular to the axis; dividing by the squared axis length
    // keeps this right for an axis that was not given at unit length.
    const Vec3 w = p - pos;
    const float axis2 = dot(normal, normal);
    if (axis2 == 0) return w;
    return w - normal * (dot(normal, w) / axis2);
}

bool Cylinder::crossings(Vec3 origin, Vec3 direction, float& t_in, float& t_out) const {
    // Every quantity below is independent of the axis length, so normal need not be unit.
    Vec3 n = cross(direction, normal);
    const float ln = length(n);
    if (!(ln > kNormalizeEpsilon)) return false;  // parallel to the axis
    n = n * (1.0f / ln);
    const Vec3 r = origin - pos;
    const float dist = std::fabs(dot(r, n));  // between the ray's line and the axis
    if (!(dist <= radius)) return false;
    const float t = -dot(cross(r, normal), n) / ln;  // closest approach to the axis
    const Vec3 o = normalized(cross(n, normal));
    const float s = std::fabs(std::sqrt(radius * radius - dist * dist) / dot(direction, o));
    t_in = t - s;
    t_out = t + s;
    return true;
}

float Cylinder::distance(Vec3 origin, Vec3 direction, Vec3* hit_point) const {
    float t_in, t_out;
    if (!crossings(origin, direction, t_in, t_out)) return 0;
    if (hit_point != nullptr) *hit_point = origin + direction * t_in;
    return t_in;
}

bool Cylinder::intersect(const Ray& ray, HitRecord& hit) const {
    float t_in, t_out;
    if (!crossings(ray.origin, ray.dir, t_in, t_out)) return false;
    // From inside the cylinder the ray meets the wall where it leaves.
    const float t = t_in > 0 ? t_in : t_out;
    if (!(t > 0 && t < hit.t)) return false;
    hit.t = t;
    return true;
}
