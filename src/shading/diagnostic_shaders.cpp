#include "shading/diagnostic_shaders.h"

#include <cstdint>

#include "core/camera.h"
#include "core/scene.h"
#include "shading/trace.h"

namespace {

constexpr float kStop1 = 5, kStop2 = 50, kStop3 = 500, kUpper = 1000;

}  // namespace

void distance(ShadeRecord& rec, Color& out) {
    const float d = length(scene.camera->pos - rec.hit_point);
    // Each weight rises towards its stop, is 1 on it and falls towards the next stop.
    float w1 = (0 < d && d < kStop1) ? d / kStop1 : 0;
    if (kStop1 < d && d < kStop2) w1 = (kStop2 - d) / (kStop2 - kStop1);
    if (d == kStop1) w1 = 1;
    float w2 = (kStop1 < d && d < kStop2) ? d / kStop2 : 0;
    if (kStop2 < d && d < kStop3) w2 = (kStop3 - d) / (kStop3 - kStop2);
    if (d == kStop2) w2 = 1;
    float w3 = (kStop2 < d && d < kStop3) ? d / kStop3 : 0;
    if (kStop3 < d && d < kUpper) w3 = (kUpper - d) / (kUpper - kStop3);
    if (d == kStop3) w3 = 1;
    out = Color{0, 0, 255} * w1 + Color{0, 255, 0} * w2 + Color{255, 0, 0} * w3;
}

void objnum(ShadeRecord& rec, Color& out) {
    // Wrapping 32-bit arithmetic done unsigned, then read as signed: remainders keep
    // the sign of the product, so some channels come out negative.
    // The record's address tells objects apart; a mesh's faces, which share records, by
    // their face too.
    const uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rec.prim)) + 1u +
                       static_cast<uint32_t>(rec.face + 1) * 2654435761u;
    auto channel = [v](uint32_t factor) {
        return static_cast<float>(static_cast<int32_t>(v * factor) % 255);
    };
    out = {channel(267), channel(48000), channel(963)};
}

void normal_shader(ShadeRecord& rec, Color& out) {
    store_unit_normal(rec);
    const Vec3 n = rec.normal;
    out = {(n.x + 1) * 128, (n.y + 1) * 128, (n.z + 1) * 128};
}

void rnormal(ShadeRecord& rec, Color& out) {
    store_unit_normal(rec);
    normalize(rec.dir);
    const float g = (1 - dot(rec.normal, rec.dir)) * 128;
    out = {g, g, g};
}
