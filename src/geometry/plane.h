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
