#pragma once
// An infinite cylinder around the axis through pos along normal.
#include "geometry/primitive.h"

class Cylinder : public PrimitiveBase {
public:
    Cylinder() : PrimitiveBase(kCylinder) {}
    Vec3 normal_at(Vec3 p) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    bool unbounded() const override { return true; }
    // Entering distance (negative when the origin is inside), or 0 for none; writes the point.
    float distance(Vec3 origin, Vec3 direction, Vec3* hit_point) const;

private:
    // Entering and leaving distances of the line through origin along direction;
    // false when it runs parallel to the axis or passes outside.
    bool crossings(Vec3 origin, Vec3 direction, float& t_in, float& t_out) const;
};
