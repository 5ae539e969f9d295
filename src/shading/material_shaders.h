#pragma once
// Material shaders: the default `general`, mirrors, gloss, refraction, transparency,
// and `shadow_cost`, a picture of the shadow rays each pixel casts. The tracing ones
// follow their rays into the scene (the background's colour on a miss); given a record
// without normal, as an object's own shader is, they take the unit normal first.
#include "core/shade_record.h"
#include "core/vec3.h"

// Phong light plus reflection (or gloss when the material is glossy); black from behind.
void general(ShadeRecord& rec, Color& out);
// Traces the mirror ray and adds what it meets.
void reflection(ShadeRecord& rec, Color& out);
// Averages what up to max_gloss_samples mirror rays jittered by prim.glossy meet; below
// a first glossy bounce of the same path, one ray.
void glossy(ShadeRecord& rec, Color& out);
// 200; programs that trace scenes by the thousand (the fuzz targets) lower it.
extern int max_gloss_samples;
// Replaces out with what the refracted ray meets, or the mirror ray under total
// internal reflection.
void refraction(ShadeRecord& rec, Color& out);
// Adds what the ray meets straight on through the surface.
void transparency(ShadeRecord& rec, Color& out);
// Grey level growing with the number of shadow rays the lights cost here.
void shadow_cost(ShadeRecord& rec, Color& out);

struct Refracted {
    Vec3 dir;              // unit refracted direction; zero under total internal reflection
    bool total_internal;   // no refracted ray: Snell's law has no solution
};
// Refracts direction d at a surface of outward normal n and refraction index e by Snell's
// law, sin(out) = r sin(in) with r the ratio of the indices on the two sides: entering
// (d against n) r = 1 / e, leaving (d along n) r = e, with the normal turned to face d.
Refracted refract_dir(Vec3 n, Vec3 d, float e);
