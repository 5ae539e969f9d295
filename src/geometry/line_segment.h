#pragma once
// A line segment from pos along normal, drawn as a thin tube of constant width on screen.
#include "geometry/primitive.h"

class LineSegment : public PrimitiveBase {
public:
    LineSegment() : PrimitiveBase(kLineSegment) {}
    Vec3 normal_at(Vec3 p) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    void update() override;
    bool unbounded() const override { return true; }
    float distance(Vec3 origin, Vec3 direction) const;

    float length = 0;
};
