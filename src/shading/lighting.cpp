#include "shading/lighting.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

#include "core/random.h"
#include "core/ray.h"
#include "core/scene.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh.h"
#include "shading/shading_math.h"
#include "shading/trace.h"

int max_shadow_samples = 200;

namespace {

const PrimitiveBase& light_at(int i) {
    assert(i >= 0 && i < kMaxLights && scene.lights[i]);
    return *scene.lights[i];
}

void point_test(const ShadeRecord& rec, const LightPath& path, float& v) {
    v = is_occluded(rec.hit_point, path.unit, path.distance) ? 0.0f : 1.0f;
}

// A spot light's normal is the point it aims at; only the cone matters, nothing occludes it.
void spot_test(const PrimitiveBase& light, const LightPath& path, float& v) {
    const Vec3 l = path.unit;
    const Vec3 a = normalized(light.pos - light.normal);
    if (dot(a, l) <= 0) {
        v = 0;
        return;
    }
    float f = 1 - length(l - a) / light.radius;
    v = f > 1 ? 0 : light.radius * f;
}

float random_unit() { return static_cast<float>(rand15()) * kInvRandMax; }

// How many of the points p[0..count-1] (count at most kRayPacket) nothing hides from
// the point from: is_occluded's rays, tested together.
int count_reaching(Vec3 from, const Vec3* p, int count) {
    if (!scene.accelerator) return count;
    Ray rays[kRayPacket];
    float distance[kRayPacket];
    for (int i = 0; i < count; ++i) {
        const LightPath path = light_path(from, p[i]);
        rays[i].origin = from;
        prepare_ray(rays[i], path.unit);
        distance[i] = path.distance;
    }
    return count - std::popcount(static_cast<unsigned>(scene.accelerator->any_hit_packet(rays, distance, count)));
}

// The samples of an area light, each drawn by sample () in turn and tested a packet at a
// time; every check_every samples, the lit fraction so far is handed to settled
// (fraction, previous fraction), which ends the sampling by returning true. A packet
// never runs past a check, so the samples drawn and the checks made are those of a test
// one sample at a time.
template <typename Sample, typename Settled>
void sample_light(const ShadeRecord& rec, int check_every, float& v, int& n, Sample sample, Settled settled) {
    int count = 0;
    float previous = 1.0f;
    int next_check = check_every;
    for (int k = 1; k <= max_shadow_samples;) {
        const int size = std::min({kRayPacket, next_check - k + 1, max_shadow_samples - k + 1});
        Vec3 points[kRayPacket];
        for (int i = 0; i < size; ++i) points[i] = sample();
        count += count_reaching(rec.hit_point, points, size);
        k += size;
        n = k - 1;
        if (n == next_check) {
            v = static_cast<float>(count) / static_cast<float>(n);
            if (settled(v, previous)) return;
            next_check += check_every;
            previous = v;
        }
    }
    v = static_cast<float>(count) / static_cast<float>(max_shadow_samples);
}

// Samples points in the cube of half-side radius around the light; stops once the lit
// fraction repeats exactly at a check (every 100 samples).
void sphere_test(const ShadeRecord& rec, const PrimitiveBase& light, float& v, int& n) {
    const float r = light.radius;
    const auto sample = [&] {
        Vec3 s;
        s.x = light.pos.x + (random_unit() * 2 * r - r);
        s.y = light.pos.y + (random_unit() * 2 * r - r);
        s.z = light.pos.z + (random_unit() * 2 * r - r);
        return s;
    };
    sample_light(rec, 100, v, n, sample, [](float now, float before) { return now == before; });
}

// Samples points on the rim of the disc (radius around pos, across the unit normal);
// stops when the lit fraction settles within 0.01 at a check (every 30 samples).
void disc_test(const ShadeRecord& rec, const PrimitiveBase& light, float& v, int& n) {
    const float to_signed = 2.0f * kInvRandMax;
    const auto sample = [&] {
        Vec3 w;
        do {
            w.x = static_cast<float>(rand15()) * to_signed - 1;
            w.y = static_cast<float>(rand15()) * to_signed - 1;
            w.z = static_cast<float>(rand15()) * to_signed - 1;
        } while (dot(w, w) > 1);
        return light.pos + normalized(cross(w, light.normal)) * light.radius;
    };
    sample_light(rec, 30, v, n, sample,
                 [](float now, float before) { return now == before || std::fabs(before - now) < 0.01f; });
}

// shadow_factor with the light's path already known.
void shadow_along(const ShadeRecord& rec, const PrimitiveBase& light, const LightPath& path, float& v, int& n) {
    switch (light.type) {
        case kPointLight: point_test(rec, path, v); break;
        case kSphereLight: sphere_test(rec, light, v, n); break;
        case kSpotLight: spot_test(light, path, v); break;
        case kDiscLight: disc_test(rec, light, v, n); break;
        default: break;  // infinite and other lights are never shadowed
    }
}

}  // namespace

void diffuse_term(ShadeRecord& rec, int i, const LightPath& path, Color surface, Color& sum) {
    const PrimitiveBase& light = light_at(i);
    normalize(rec.normal);
    float c = dot(rec.normal, path.unit);
    if (!(c > 0)) c = 0;
    const float a = light.type == kInfiniteLight ? 1.0f : distance_falloff(path.distance);
    sum += light.diffuse * (surface * c) * a;
}

void specular_term(ShadeRecord& rec, int i, const LightPath& path, Color& sum) {
    const PrimitiveBase& light = light_at(i);
    const Vec3 l = path.unit;
    normalize(rec.normal);
    float facing = dot(rec.normal, l);
    float c = facing > 0 ? facing : 0;
    Vec3 r = l - rec.normal * (2 * facing);
    normalize(rec.dir);
    float s = dot(r, rec.dir);
    if (s < 0) s = 0;
    sum += light.specular * rec.prim->specular * specular_power(s, rec.prim->spec_alpha) * c;
}

void shadow_factor(const ShadeRecord& rec, float& v, int& n) {
    const PrimitiveBase& light = light_at(rec.light_index);
    shadow_along(rec, light, light_path(rec.hit_point, light.pos), v, n);
}

void phong(ShadeRecord& rec, Color& out) {
    const PrimitiveBase& prim = *rec.prim;
    if (rec.normal == Vec3{}) {
        // An object's own shader: take the unit normal and lift the point as general
        // does, or the shadow rays of a plane or triangle would meet the surface itself.
        store_unit_normal(rec);
        rec.hit_point += rec.normal * kLightingLift;
    }
    Color surface_ambient, surface_diffuse;
    prim.surface_colours(rec.hit_point, rec.face, surface_ambient, surface_diffuse);
    // The sums run over all lights so far: each light adds them again, and its factor
    // scales the diffuse sum of the lights before it too.
    Color ambient, diffuse, specular;
    for (int i = 0; i < kMaxLights && scene.lights[i]; ++i) {
        const PrimitiveBase& light = *scene.lights[i];
        ambient += surface_ambient * light.ambient;
        rec.light_index = i;
        float v = 1;
        int samples = 0;
        const LightPath path = light_path(rec.hit_point, light.pos);
        shadow_along(rec, light, path, v, samples);
        if (v > 0) {
            diffuse_term(rec, i, path, surface_diffuse, diffuse);
            specular_term(rec, i, path, specular);
        }
        diffuse = diffuse * v;
        out += specular + diffuse + ambient;
    }
    out = out * 0.0013071896f;  // 1/765
}
