#pragma once
// The lighting model: per-light diffuse and specular terms, the shadow test of each
// light kind, and `phong`, which sums them over the light list.
#include "core/shade_record.h"
#include "core/vec3.h"

// The way from a lit point to a light's position: the unit direction and the distance,
// computed once for the light's terms and its point or spot test, which all need them.
struct LightPath {
    Vec3 unit;       // normalised when longer than 1e-9
    float distance;  // |light - point|
};
inline LightPath light_path(Vec3 point, Vec3 light) {
    const Vec3 to = light - point;
    return {normalized(to), length(to)};
}

// How a light's diffuse colour falls off over distance d: 2 at the light, about 1 at 45 units.
inline float distance_falloff(float d) { return 100 / (0.0004f * d * d + d + 50); }

// Adds light i's diffuse colour at rec.hit_point on a surface of diffuse colour surface to
// sum (normalises rec.normal in place); path is light_path (rec.hit_point, light i's pos).
void diffuse_term(ShadeRecord& rec, int i, const LightPath& path, Color surface, Color& sum);
// Adds light i's specular highlight to sum (normalises rec.normal and rec.dir in place).
void specular_term(ShadeRecord& rec, int i, const LightPath& path, Color& sum);

// Shadow rays a sphere or disc light casts at most per lit point: 200. Programs that
// trace scenes by the thousand (the fuzz targets) lower it.
extern int max_shadow_samples;

// The shadow test of light rec.light_index, by its kind: sets the factor v (the caller
// starts it at 1) and, for the sampled area lights, the number n of shadow rays cast.
// Kinds without a test leave both alone.
void shadow_factor(const ShadeRecord& rec, float& v, int& n);

// Ambient, diffuse and specular light from every light, scaled by 1/765, on the surface's
// colours at the point (PrimitiveBase::surface_colours); a record without normal (an
// object's own shader) takes the unit normal first, and its point is lifted off the
// surface as general lifts it.
void phong(ShadeRecord& rec, Color& out);
