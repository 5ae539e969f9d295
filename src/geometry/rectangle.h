#pragma once
// A flat rectangle: centre pos, normal, up_vector and side with their half extents.
#include "geometry/primitive.h"

class Rectangle : public PrimitiveBase {
public:
    Rectangle() : PrimitiveBase(kRectangle) {}
    Vec3 normal_at(Vec3 p) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    void update() override;
    float distance(Vec3 origin, Vec3 direction) const;

    float extent_up = 0;    // half size along up_vector
    float extent_side = 0;  // half size along side
};
