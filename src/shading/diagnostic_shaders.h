#pragma once
// Shaders that picture a quantity instead of a material.
#include "core/shade_record.h"

// Blue, green and red ramp over the distance from the camera (stops at 5, 50, 500).
void distance(ShadeRecord& rec, Color& out);
// A colour made from the primitive's address: one colour per primitive.
void objnum(ShadeRecord& rec, Color& out);
// The unit normal mapped from -1..1 to 0..256 per channel (registered as "normal").
void normal_shader(ShadeRecord& rec, Color& out);
// Grey level of how far the normal turns from the ray.
void rnormal(ShadeRecord& rec, Color& out);
