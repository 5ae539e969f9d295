#pragma once
// A sphere: pos is the centre.
#include "geometry/primitive.h"

class Sphere : public PrimitiveBase {
public:
    Sphere() : PrimitiveBase(kSphere) {}
    Vec3 normal_at(Vec3 p) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    void update() override;
};
