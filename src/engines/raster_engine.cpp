#include "engines/raster_engine.h"

#include <algorithm>
#include <cmath>

#include "core/camera.h"
#include "core/scene.h"
#include "geometry/triangle.h"
#include "shading/trace.h"

namespace {

// The projection's near distance: its w is the depth in front of the camera.
constexpr float kNearW = 0.1f;

struct Vec4 {
    float x, y, z, w;
};

Vec4 transform(const Mat4& m, Vec3 p) {
    const auto row = [&](int i) { return m.m[i][0] * p.x + m.m[i][1] * p.y + m.m[i][2] * p.z + m.m[i][3]; };
    return {row(0), row(1), row(2), row(3)};
}

Vec4 lerp(Vec4 a, Vec4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

Vec3 to_screen(Vec4 q, const Scene& s) {
    const float factor = q.w == 0 ? 1 : 1 / q.w;
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    return {(q.x * factor + 1) * w * 0.5f, h - (q.y * factor + 1) * h * 0.5f, 0};
}

// draw_line on copies: the caller's points and colour stay as they are.
void draw_screen_edge(Vec3 start, Vec3 end, Color colour) { draw_line(start, end, colour); }

// The part of the edge in front of the near plane, cut in clip space before the divide:
// vertices behind the camera would otherwise project mirrored across the picture.
void draw_edge(Vec4 a, Vec4 b, Color colour, const Scene& s) {
    if (!(a.w >= kNearW) && !(b.w >= kNearW)) return;  // wholly behind (or not a number)
    if (a.w < kNearW) a = lerp(a, b, (kNearW - a.w) / (b.w - a.w));
    if (b.w < kNearW) b = lerp(b, a, (kNearW - b.w) / (a.w - b.w));
    draw_screen_edge(to_screen(a, s), to_screen(b, s), colour);
}

// The integers stepped from `from` towards `to` (excluded), cut to 0 .. limit - 1; false
// when none is left. from and to are whole numbers held as floats, of any size.
bool steps_in_frame(float from, float to, int limit, int& lo, int& hi) {
    float first = from < to ? from : to + 1;
    float last = from < to ? to - 1 : from;
    first = std::max(first, 0.0f);
    last = std::min(last, static_cast<float>(limit - 1));
    if (!(first <= last)) return false;
    lo = static_cast<int>(first);
    hi = static_cast<int>(last);
    return true;
}

bool finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Truncation toward zero without a library call: floats of 2^23 and beyond (and NaN) are
// whole already, the rest fit an int.
float whole(float v) { return std::fabs(v) < 8388608.0f ? static_cast<float>(static_cast<int>(v)) : v; }

}  // namespace

void matrix_multiply(Mat4& out, const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    out = r;
}

void look_at_matrix(const Camera& camera, Mat4& out) {
    const Vec3 f = normalized(camera.lookat - camera.pos);
    const Vec3 s = normalized(cross(f, camera.up));
    const Vec3 u = cross(s, f);
    Mat4 rot;
    rot.m[0][0] = s.x, rot.m[0][1] = s.y, rot.m[0][2] = s.z;
    rot.m[1][0] = u.x, rot.m[1][1] = u.y, rot.m[1][2] = u.z;
    rot.m[2][0] = -f.x, rot.m[2][1] = -f.y, rot.m[2][2] = -f.z;
    rot.m[3][3] = 1;
    Mat4 move;
    for (int i = 0; i < 4; ++i) move.m[i][i] = 1;
    move.m[0][3] = -camera.pos.x, move.m[1][3] = -camera.pos.y, move.m[2][3] = -camera.pos.z;
    matrix_multiply(out, rot, move);
}

void projection_matrix(const Camera& camera, Mat4& out) {
    const float c = 1 / std::tan(0.7853982f);
    out = Mat4{};
    out.m[0][0] = c / camera.aspect;
    out.m[1][1] = c;
    out.m[2][2] = 1.0002f;
    out.m[2][3] = 0.20002f;
    out.m[3][2] = -1;
}

void draw_line(Vec3& a, Vec3& b, Color& colour) {
    a = {whole(a.x), whole(a.y), whole(a.z)};
    b = {whole(b.x), whole(b.y), whole(b.z)};
    if (!finite(a) || !finite(b)) return;
    const int width = scene.width, height = scene.height;
    int lo, hi;
    if (a.x == b.x) {
        if (!(a.x >= 0 && a.x < width) || !steps_in_frame(a.y, b.y, height, lo, hi)) return;
        for (int y = lo; y <= hi; ++y) put_pixel(static_cast<int>(a.x), y, colour);
    } else if (a.y == b.y) {
        if (!(a.y >= 0 && a.y < height) || !steps_in_frame(a.x, b.x, width, lo, hi)) return;
        for (int x = lo; x <= hi; ++x) put_pixel(x, static_cast<int>(a.y), colour);
    } else {
        const float m = (a.y - b.y) / (a.x - b.x);
        if (-1 <= m && m <= 1) {
            if (!steps_in_frame(a.x, b.x, width, lo, hi)) return;
            for (int x = lo; x <= hi; ++x) {
                const float y = whole((static_cast<float>(x) - a.x) * m + a.y);
                if (y >= 0 && y < height) put_pixel(x, static_cast<int>(y), colour);
            }
        } else {
            const float inv = 1 / m;
            if (!steps_in_frame(a.y, b.y, height, lo, hi)) return;
            for (int y = lo; y <= hi; ++y) {
                const float x = whole((static_cast<float>(y) - a.y) * inv + a.x);
                if (x >= 0 && x < width) put_pixel(static_cast<int>(x), y, colour);
            }
        }
    }
}

void RasterEngine::render(Scene& s) {
    if (!s.camera) return;
    Mat4 proj, view, m;
    projection_matrix(*s.camera, proj);
    look_at_matrix(*s.camera, view);
    matrix_multiply(m, proj, view);
    clear();
    for (const PrimitiveBase* prim : s.primitives) {
        if (prim->type != kTriangle) continue;
        const auto* tri = static_cast<const Triangle*>(prim);
        const Vec4 q[3] = {transform(m, tri->vertex_a), transform(m, tri->vertex_b), transform(m, tri->vertex_c)};
        // A copy: drawing clamps the colour it is given, and the triangle's own stays as it is.
        const Color colour = tri->diffuse;
        if (q[0].w >= kNearW && q[1].w >= kNearW && q[2].w >= kNearW) {
            // Wholly in front: each vertex projected once.
            const Vec3 p[3] = {to_screen(q[0], s), to_screen(q[1], s), to_screen(q[2], s)};
            draw_screen_edge(p[0], p[1], colour);
            draw_screen_edge(p[1], p[2], colour);
            draw_screen_edge(p[2], p[0], colour);
            continue;
        }
        draw_edge(q[0], q[1], colour, s);
        draw_edge(q[1], q[2], colour, s);
        draw_edge(q[2], q[0], colour, s);
    }
}
