#include "shading/material_shaders.h"

#include <algorithm>
#include <cmath>

#include "core/debug_log.h"
#include "core/random.h"
#include "core/scene.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh.h"
#include "shading/lighting.h"
#include "shading/shading_math.h"
#include "shading/trace.h"

int max_gloss_samples = 200;

namespace {

Vec3 mirror(Vec3 d, Vec3 n) { return d - n * (2 * dot(d, n)); }

// Traces on through the surface along dir, into out (the ray starts a step past it).
void cross_surface(const ShadeRecord& rec, Vec3 dir, Color& out) {
    ShadeRecord child;
    make_child_record(child, rec);
    child.dir = dir;
    follow_ray(child, out);
}

}  // namespace

void general(ShadeRecord& rec, Color& out) {
    const PrimitiveBase& prim = *rec.prim;
    out = {};
    store_unit_normal(rec);
    if (dot(rec.normal, rec.dir) > 0) return;  // the back of the surface stays black
    rec.hit_point += rec.normal * kLightingLift;
    if (prim.reflect > 0) {
        // A ripple that runs outward from pos as the frame clock advances.
        float d = length(rec.hit_point - prim.pos);
        float c = ripple_cos((d - static_cast<float>(scene.clock_ms) * 0.00033333333f) * 3);
        rec.normal += (rec.hit_point - prim.pos) * c * 0.02f;
    }

    ShadeRecord copy = rec;
    Color lit;
    phong(copy, lit);
    out += lit;

    if (prim.reflect > 0) {
        copy = rec;
        Color mirrored;
        if (prim.glossy > 0) {
            glossy(copy, mirrored);
            out = out * (1 - prim.reflect) + mirrored * prim.reflect;
        } else {
            reflection(copy, mirrored);
            out += mirrored;
        }
    }
}

void reflection(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    ensure_normal(rec);
    ShadeRecord child;
    make_child_record(child, rec);
    child.dir = mirror(rec.dir, rec.normal);
    follow_ray(child, out);
}

void glossy(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    const PrimitiveBase& prim = *rec.prim;
    if (!(prim.reflect > 0)) return;
    ensure_normal(rec);
    const float g = prim.glossy;
    const Vec3 r = mirror(rec.dir, rec.normal);

    // Every sample is traced and may meet gloss again: only the first glossy bounce of a
    // path takes the full loop, the ones below it one sample each, so the cost grows by
    // the loop once and not by its power.
    static thread_local bool below_gloss = false;
    const bool first = !below_gloss;
    const int samples = first ? max_gloss_samples : 1;
    below_gloss = true;

    Color sum;
    float previous = 1e10f;
    int next_check = 35;
    int taken = 0;
    // Samples are drawn ahead and traced together (never past the next check), two at
    // first, twice as many after each run whose shading drew no random numbers of its own,
    // up to a packet; from the first that does, one by one (what was drawn ahead of it is
    // lost, and a scene that draws in every sample loses one trace).
    int ahead = 2;
    ShadeRecord children[kRayPacket];
    RandState drawn[kRayPacket];
    Color seen[kRayPacket];
    while (taken < samples) {
        const int batch = std::min({ahead, samples - taken, next_check - taken});
        for (int i = 0; i < batch; ++i) {
            ShadeRecord& child = children[i];
            make_child_record(child, rec);
            child.dir.x = r.x - (static_cast<float>(rand15()) * kInvRandMax * g - g / 2);
            child.dir.y = r.y - (static_cast<float>(rand15()) * kInvRandMax * g - g / 2);
            child.dir.z = r.z - (static_cast<float>(rand15()) * kInvRandMax * g - g / 2);
            normalize(child.dir);
            drawn[i] = rand15_state();
            // Each sample starts black: a shader that adds to its colour must not add to
            // the samples before it.
            seen[i] = Color{};
        }
        int shaded = batch;
        if (batch == 1) {
            follow_ray(children[0], seen[0]);
        } else {
            shaded = follow_rays(children, drawn, batch, seen);
            const bool drew = shaded < batch || rand15_state() != drawn[batch - 1];
            ahead = drew ? 1 : std::min(2 * ahead, kRayPacket);
        }
        for (int i = 0; i < shaded; ++i) sum += seen[i];
        taken += shaded;
        if (taken == next_check) {
            // Stop once the mean brightness settles between checks.
            float m = (sum.r + sum.g + sum.b) / static_cast<float>(taken);
            if (m == previous || std::fabs(previous - m) < 0.0001f) break;
            next_check += 35;
            previous = m;
        }
    }
    if (first) below_gloss = false;
    const float n = static_cast<float>(taken);
    out = {sum.r / n, sum.g / n, sum.b / n};
}

Refracted refract_dir(Vec3 n, Vec3 d, float e) {
    Vec3 nh = normalized(n);
    const Vec3 dh = normalized(d), mh = normalized(-d);
    // Leaving the medium the outward normal faces away from the ray: Snell's law takes the
    // one on the ray's side, and the indices change places.
    const bool leaving = dot(d, nh) > 0;
    if (leaving) nh = -nh;
    const float ni = leaving ? e : 1, nt = leaving ? 1 : e;
    const float r = ni / nt;
    float c = dot(mh, nh);
    if (!(c > 0)) c = -c;
    const float radicand = 1 - (1 - c * c) * r * r;
    if (radicand < 0) return {{}, true};
    const float k = std::sqrt(radicand);
    return {normalized(dh * r + nh * (r * c - k)), false};
}

void refraction(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    const PrimitiveBase& prim = *rec.prim;
    if (!(prim.trans > 0) || prim.refract == 0) return;
    ensure_normal(rec);
    const Refracted t = refract_dir(rec.normal, rec.dir, prim.refract);
    Color seen;
    if (t.total_internal) {
        reflection(rec, seen);
    } else {
        cross_surface(rec, t.dir, seen);
    }
    out = seen;
}

void transparency(ShadeRecord& rec, Color& out) {
    if (past_max_recurs(rec)) return;
    ensure_normal(rec);
    if (rec.prim->trans > 0) cross_surface(rec, rec.dir, out);
    debug_log(2, "}trans_Color\n");
}

void shadow_cost(ShadeRecord& rec, Color& out) {
    int n = 0;
    for (int i = 0; i < kMaxLights && scene.lights[i]; ++i) {
        rec.light_index = i;
        float v = 1;
        shadow_factor(rec, v, n);
        const float c = std::trunc(static_cast<float>(n) * 1.275f);
        out += {c, c, c};
        n = static_cast<int>(c);
    }
}
