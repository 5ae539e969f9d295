#pragma once
// An infinite plane through pos with the given normal.
#include "geometry/primitive.h"

class Plane : public PrimitiveBase {
public:
    Plane() : PrimitiveBase(kPlane) {}
    Vec3 normal_at(Vec3 p) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    bool unbounded() const override { return true; }
};

// Distance t along direction from origin to the plane through point with this normal.
// False when the direction runs parallel to the plane, or the plane lies behind the origin
// (t = 0 counts as a crossing).
inline bool plane_crossing(Vec3 point, Vec3 normal, Vec3 origin, Vec3 direction, float& t) {
    const float denom = dot(normal, direction);
    if (denom == 0) return false;
    t = dot(point - origin, normal) / denom;
    return t >= 0;  // false for NaN as well
}
