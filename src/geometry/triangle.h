#pragma once
// A triangle given by its three vertices; the normal follows their order.
#include "geometry/primitive.h"

class Triangle : public PrimitiveBase {
public:
    Triangle() : PrimitiveBase(kTriangle) {}
    Vec3 normal_at(Vec3 p) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    Vec3 center() const override;
    void update() override;
    void compute_normal();
    void set_vertices(Vec3 a, Vec3 b, Vec3 c);

    Vec3 vertex_a, vertex_b, vertex_c;
};
