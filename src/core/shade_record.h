#pragma once
// The record every surface shader receives; the per-pixel records keep it in planes
// (core/pixel_records.h).
#include <cstdint>

#include "core/vec3.h"

class PrimitiveBase;

// Tag of a pixel slot not traced this frame: a value no objnum (0 and up) and no
// secondary record (-1) carries, so every traced slot counts as traced.
inline constexpr int32_t UNTRACED = INT32_MIN;

struct ShadeRecord {
    const PrimitiveBase* prim = nullptr;
    Vec3 screen;            // pixel position (x, y, 0) for primary records
    int32_t tag = 0;        // objnum of the primitive (the background's is -2), UNTRACED, or -1 for secondary records
    int32_t light_index = 0;
    Vec3 origin;
    Vec3 hit_point;
    Vec3 dir;
    Vec3 normal;
    int32_t depth = 0;
    int32_t face = -1;  // which face of a model's mesh prim stands for here; -1 for a whole object
    // That face's facet normal where the hit that made the record gave it; zero where it
    // is not known (a whole object, or a record loaded from the pixel records).
    Vec3 facet;
};

// A surface shader: shades the record and writes or adds its colour into out.
using ShaderFn = void (*)(ShadeRecord& rec, Color& out);
