#include "shading/procedural_shaders.h"

#include <cmath>

#include "core/debug_log.h"
#include "geometry/primitive.h"
#include "shading/lighting.h"
#include "shading/material_shaders.h"
#include "shading/trace.h"

void wave(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    const PrimitiveBase& prim = *rec.prim;
    store_unit_normal(rec);
    rec.hit_point += rec.normal * 0.01f;

    // One colour carries over from each contribution to the next: none clears it.
    Color c;
    phong(rec, c);
    out += c;
    reflection(rec, c);
    c = c * prim.reflect;
    out += c;
    // Steps back through the surface, further than the 0.01 lift above, before the ray that goes
    // straight on.
    rec.hit_point -= rec.normal * 0.05f;
    transparency(rec, c);
    c = c * prim.trans;
    out += c;

    debug_log(1, "Color:");
    debug_log(1, "%.2f, %.2f, %.2f\n", out.r, out.g, out.b);
    debug_log(2, "}wave_shader\n");
}

void checker(ShadeRecord& rec, Color& out) {
    debug_log(2, "{wave_shader\n");
    ++rec.depth;
    if (past_max_recurs(rec)) return;
    const PrimitiveBase& prim = *rec.prim;
    store_unit_normal(rec);
    const float dx = prim.pos.x - rec.hit_point.x;
    const float dz = prim.pos.z - rec.hit_point.z;
    rec.hit_point += rec.normal * 0.01f;

    // Parity taken in float: the sum of two floors is a whole number (or NaN), and
    // converting a huge one to an integer would be undefined.
    const bool odd = std::fmod(std::floor(dz) + std::floor(dx), 2.0f) != 0;
    const float square = odd ? 255.0f : 1.0f;
    out = {square, square, square};

    Color c;
    phong(rec, c);
    out += c;

    // The mirror ray leaves the moved point along the reflected direction, as general's
    // does, from a record one level below the floor's own.
    ShadeRecord child = rec;
    ++child.depth;
    c = {};
    if (prim.reflect > 0) {
        if (prim.glossy > 0)
            glossy(child, c);
        else
            reflection(child, c);
    }
    const float r = prim.reflect;
    out = out * (1 - r) + c * r;
}

void wire(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    const PrimitiveBase& prim = *rec.prim;
    store_unit_normal(rec);
    const float d = length(rec.hit_point - prim.pos);
    Color c;
    // With radius 1, points nearer than 0.94 are see-through. That branch clears out; the other
    // adds to what the caller passed in.
    if (prim.radius - 0.06f > d) {
        rec.hit_point -= rec.normal * 0.05f;
        out = {};
        transparency(rec, c);
        out += c;
    } else {
        phong(rec, c);
        out += c;
        reflection(rec, c);
        const float r = prim.reflect;
        out = out * (1 - r) + c * r;
    }
    --rec.depth;
}
