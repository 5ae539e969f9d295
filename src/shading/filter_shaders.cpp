/*
 * Each filter returns at the recursion limit with out untouched; otherwise it makes sure of a
 * normal, chooses an origin and a direction, and has pass_through trace one child ray into out.
 */
#include "shading/filter_shaders.h"

#include "core/camera.h"
#include "core/scene.h"
#include "geometry/primitive.h"
#include "shading/trace.h"

namespace {

// Traces a child from origin along dir, into out.
void pass_through(const ShadeRecord& rec, Vec3 origin, Vec3 dir, Color& out) {
    ShadeRecord child;
    // Comes first, so that the origin and direction set below are the ones traced.
    make_child_record(child, rec);
    child.origin = origin;
    child.dir = dir;
    follow_ray(child, out);
}

// Just below the surface, along the record's normal as it stands.
Vec3 below(const ShadeRecord& rec) { return rec.hit_point - rec.normal * 0.01f; }

}  // namespace

void bwfilter(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    ensure_normal(rec);
    pass_through(rec, below(rec), rec.dir, out);
    const float g = (out.g + out.r + out.b) * 0.33333334f;
    out = {g, g, g};
}

void portalfilter(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    ensure_normal(rec);
    const Color a = rec.prim->ambient;
    const Vec3 p{a.r, a.g, a.b};
    pass_through(rec, p, normalized(scene.camera->lookat - p), out);
}

void lensfilter(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    ensure_normal(rec);
    pass_through(rec, below(rec), rec.dir + (rec.hit_point - rec.screen) * 0.01f, out);
}

void sinfilter(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    ensure_normal(rec);
    // The bend grows with the offset: a hit 2 units from pos in x adds 0.4 to dir.x, and a hit at
    // pos goes straight on.
    pass_through(rec, below(rec), rec.dir + (rec.hit_point - rec.prim->pos) * 0.2f, out);
}
