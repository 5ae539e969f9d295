#pragma once
// A flat disc: centre pos, normal, radius.
#include "geometry/primitive.h"

class Disc : public PrimitiveBase {
public:
    Disc() : PrimitiveBase(kDisc) {}
    Vec3 normal_at(Vec3 p) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    void update() override;
    // Distance along direction to the hit, or 0 for none.
    float distance(Vec3 origin, Vec3 direction) const;
};
