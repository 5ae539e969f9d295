#pragma once
// The object whose shader colours rays that hit nothing.
#include "geometry/primitive.h"

// The background's objnum, and so the tag of the pixels that show it: no primitive's
// number (those count from 0) and not the -1 of secondary records, so a tile between the
// sky and object 0 is not taken for one surface, and `hilight 0` keeps object 0 alone.
inline constexpr int32_t kBackgroundObjnum = -2;

class Background : public PrimitiveBase {
public:
    Background() : PrimitiveBase(kBackground) {}
    Vec3 normal_at(Vec3 p) const override { return p; }
};
