#pragma once
// The object whose shader colours rays that hit nothing.
#include "geometry/primitive.h"

class Background : public PrimitiveBase {
public:
    Background() : PrimitiveBase(kBackground) {}
    Vec3 normal_at(Vec3 p) const override { return p; }
};
