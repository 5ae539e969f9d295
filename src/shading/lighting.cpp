#include "shading/lighting.h"

#include <cassert>
#include <cmath>

#include "core/random.h"
#include "core/scene.h"
#include "geometry/primitive.h"
#include "shading/trace.h"

int max_shadow_samples = 200;

namespace {

const PrimitiveBase& light_at(int i) {
    assert(i >= 0 && i < kMaxLights && scene.lights[i]);
    return *scene.lights[i];
}

// True when nothing lies between from and the point p.
bool reaches(Vec3 from, Vec3 p) {
    const LightPath path = light_path(from, p);
    return !is_occluded(from, path.unit, path.distance);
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

// Samples points in the cube of half-side radius around the light; stops once the lit
// fraction repeats exactly at a check (every 100 samples).
void sphere_test(const ShadeRecord& rec, const PrimitiveBase& light, float& v, int& n) {
    const float r = light.radius;
    int count = 0;
    float previous = 1.0f;
    int next_check = 100;
    for (int k = 1; k <= max_shadow_samples; ++k) {
        Vec3 s;
        s.x = light.pos.x + (random_unit() * 2 * r - r);
        s.y = light.pos.y + (random_unit() * 2 * r - r);
        s.z = light.pos.z + (random_unit() * 2 * r - r);
        if (reaches(rec.hit_point, s)) ++count;
        n = k;
        if (k == next_check) {
            v = static_cast<float>(count) / static_cast<float>(k);
            if (v == previous) return;
            next_check += 100;
            previous = v;
        }
    }
    v = static_cast<float>(count) / static_cast<float>(max_shadow_samples);
}

// Samples points on the rim of the disc (radius around pos, across the unit normal);
// stops when the lit fraction settles within 0.01 at a check (every 30 samples).
void disc_test(const ShadeRecord& rec, const PrimitiveBase& light, float& v, int& n) {
    const float to_signed = 2.0f * kInvRandMax;
    int count = 0;
    float previous = 1.0f;
    int next_check = 30;
    for (int k = 1; k <= max_shadow_samples; ++k) {
        Vec3 w;
        do {
            w.x = static_cast<float>(rand15()) * to_signed - 1;
            w.y = static_cast<float>(rand15()) * to_signed - 1;
            w.z = static_cast<float>(rand15()) * to_signed - 1;
        } while (dot(w, w) > 1);
        w = normalized(cross(w, light.normal)) * light.radius;
        if (reaches(rec.hit_point, light.pos + w)) ++count;
        n = k;
        if (k == next_check) {
            v = static_cast<float>(count) / static_cast<float>(k);
            if (v == previous || std::fabs(previous - v) < 0.01f) return;
            next_check += 30;
            previous = v;
        }
    }
    v = static_cast<float>(count) / static_cast<float>(max_shadow_samples);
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

void diffuse_term(ShadeRecord& rec, int i, const LightPath& path, Color& sum) {
    const PrimitiveBase& light = light_at(i);
    normalize(rec.normal);
    float c = dot(rec.normal, path.unit);
    if (!(c > 0)) c = 0;
    float a = 1;
    if (light.type != kInfiniteLight) {
        const float d = path.distance;
        a = 100 / (0.0004f * d * d + d + 50);
    }
    sum += light.diffuse * (rec.prim->diffuse * c) * a;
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
    sum += light.specular * rec.prim->specular * std::pow(s, rec.prim->spec_alpha) * c;
}

void shadow_factor(const ShadeRecord& rec, float& v, int& n) {
    const PrimitiveBase& light = light_at(rec.light_index);
    shadow_along(rec, light, light_path(rec.hit_point, light.pos), v, n);
}

void phong(ShadeRecord& rec, Color& out) {
    const PrimitiveBase& prim = *rec.prim;
    // The sums run over all lights so far: each light adds them again, and its factor
    // scales the diffuse sum of the lights before it too.
    Color ambient, diffuse, specular;
    for (int i = 0; i < kMaxLights && scene.lights[i]; ++i) {
        const PrimitiveBase& light = *scene.lights[i];
        ambient += prim.ambient * light.ambient;
        rec.light_index = i;
        float v = 1;
        int samples = 0;
        const LightPath path = light_path(rec.hit_point, light.pos);
        shadow_along(rec, light, path, v, samples);
        if (v > 0) {
            diffuse_term(rec, i, path, diffuse);
            specular_term(rec, i, path, specular);
        }
        diffuse = diffuse * v;
        out += specular + diffuse + ambient;
    }
    out = out * 0.0013071896f;  // 1/765
}
