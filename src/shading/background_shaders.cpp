#include "shading/background_shaders.h"

#include <cmath>

namespace {

// Skyline heights around the horizon; the table wraps, entry 20 being entry 0.
constexpr int kSkylineSize = 20;
constexpr float kSkyline[kSkylineSize] = {0.23f,   0.87f,  0.65f,  0.11f,    0.45f,  0.185f, 0.48f,
                                          0.8684f, 0.4183f, 0.3285f, 0.973f,  0.371f, 0.4f,   0.7113f,
                                          0.99285f, 0.37f,  0.576f, 0.48f,    0.013f, 0.8856f};

}  // namespace

void back_black(ShadeRecord&, Color& out) { out = {}; }

void gradiant(ShadeRecord& rec, Color& out) {
    const float g = (rec.screen.x + rec.screen.y) * 0.33333334f;
    out = {g, g, g};
}

void purple_gradiant(ShadeRecord& rec, Color& out) {
    const float s = rec.screen.x + rec.screen.y;
    out = {s * 0.33333334f * 0.1f, s * 0, s * 0.33333334f * 0.3f};
}

void mountains(ShadeRecord& rec, Color& out) {
    normalize(rec.dir);
    const Vec3 d = rec.dir;
    // The zero terms are kept: a non-finite x or z makes the sky NaN, black when written.
    const float f = (d.z + d.x) * 0 + d.y;
    out = {(1 - f) * 255, (1 - f) * 100, f * 255};

    float g = ((d.z + d.y) * 0 + d.x + 1) * 10;  // 0..20 around the horizon
    // Rounding, NaN or a direction that could not be normalised must not leave the table.
    if (!(g >= 0)) g = 0;
    if (g > kSkylineSize) g = kSkylineSize;
    const int k = static_cast<int>(std::floor(g));
    const float t = g - static_cast<float>(k);
    const float skyline = (1 - t) * kSkyline[k % kSkylineSize] + t * kSkyline[(k + 1) % kSkylineSize];
    const float h = f - skyline * 0.2f;
    if (h < 0) out = {(h * 5 + 1) * 75, (h * 5 + 1) * 50, 0};
}
