#pragma once
// The lighting model: per-light diffuse and specular terms, the shadow test of each
// light kind, and `phong`, which sums them over the light list.
#include "shading/shade_record.h"

// Adds light i's diffuse colour at rec.hit_point to sum (normalises rec.normal in place).
void diffuse_term(ShadeRecord& rec, int i, Color& sum);
// Adds light i's specular highlight to sum (normalises rec.normal and rec.dir in place).
void specular_term(ShadeRecord& rec, int i, Color& sum);

// The shadow test of light rec.light_index, by its kind: sets the factor v (the caller
// starts it at 1) and, for the sampled area lights, the number n of shadow rays cast.
// Kinds without a test leave both alone.
void shadow_factor(const ShadeRecord& rec, float& v, int& n);

// Ambient, diffuse and specular light from every light, scaled by 1/765.
void phong(ShadeRecord& rec, Color& out);
