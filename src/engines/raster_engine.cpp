#include "engines/raster_engine.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/camera.h"
#include "core/frame_size.h"
#include "core/scene.h"
#include "engines/engine_frame.h"
#include "geometry/triangle.h"

namespace {

// The projection's near distance: its w is the depth in front of the camera.
constexpr float kNearW = 0.1f;
// See tight().
constexpr float kTightRows = 65536.0f;
// The pixel slot of a vertex outside the frame or the image.
constexpr uint32_t kOffFrame = UINT32_MAX;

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

// Truncation toward zero without a library call: floats of 2^23 and beyond (and NaN) are
// whole already, the rest fit an int.
float whole(float v) { return std::fabs(v) < 8388608.0f ? static_cast<float>(static_cast<int>(v)) : v; }

// The bytes put_pixel would write for the colour: each channel clamped to 0 .. 255 (NaN to 0).
uint8_t channel_byte(float c) { return !(c >= 0) ? 0 : c > 255 ? 255 : static_cast<uint8_t>(c); }

// The frame as the lines write it: a pixel is written when it lies in the frame and its
// three bytes in the image, as put_pixel decides.
struct Canvas {
    uint8_t* image;
    size_t pixels;
    int width, height;
};

Canvas canvas_of(Scene& s) { return {s.frame_image.data(), s.frame_image.size() / 3, s.width, s.height}; }

void plot_slot(const Canvas& c, size_t slot, const uint8_t rgb[3]) {
    uint8_t* p = c.image + slot * 3;
    p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2];
}

void plot(const Canvas& c, int x, int y, const uint8_t rgb[3]) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x);
    if (at < c.pixels) plot_slot(c, at, rgb);
}

// The integers stepped from `from` towards `to` (excluded), cut to lo_limit .. hi_limit - 1;
// false when none is left. from and to are whole numbers held as floats, of any size.
bool steps_within(float from, float to, int lo_limit, int hi_limit, int& lo, int& hi) {
    float first = from < to ? from : to + 1;
    float last = from < to ? to - 1 : from;
    first = std::max(first, static_cast<float>(lo_limit));
    last = std::min(last, static_cast<float>(hi_limit - 1));
    if (!(first <= last)) return false;
    lo = static_cast<int>(first);
    hi = static_cast<int>(last);
    return true;
}

bool finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The segment between two truncated points, only the pixels in the band's rows.
void draw_whole_line(const Canvas& c, Vec3 a, Vec3 b, const uint8_t rgb[3], RowBand band) {
    if (!finite(a) || !finite(b)) return;
    int lo, hi;
    if (a.x == b.x) {
        if (!(a.x >= 0 && a.x < c.width) || !steps_within(a.y, b.y, band.first, band.last, lo, hi)) return;
        for (int y = lo; y <= hi; ++y) plot(c, static_cast<int>(a.x), y, rgb);
    } else if (a.y == b.y) {
        if (!(a.y >= band.first && a.y < band.last) || !steps_within(a.x, b.x, 0, c.width, lo, hi)) return;
        for (int x = lo; x <= hi; ++x) plot(c, x, static_cast<int>(a.y), rgb);
    } else {
        const float m = (a.y - b.y) / (a.x - b.x);
        if (-1 <= m && m <= 1) {
            if (!steps_within(a.x, b.x, 0, c.width, lo, hi)) return;
            for (int x = lo; x <= hi; ++x) {
                const float y = whole((static_cast<float>(x) - a.x) * m + a.y);
                if (y >= band.first && y < band.last) plot(c, x, static_cast<int>(y), rgb);
            }
        } else {
            const float inv = 1 / m;
            if (!steps_within(a.y, b.y, band.first, band.last, lo, hi)) return;
            for (int y = lo; y <= hi; ++y) {
                const float x = whole((static_cast<float>(y) - a.y) * inv + a.x);
                if (x >= 0 && x < c.width) plot(c, static_cast<int>(x), y, rgb);
            }
        }
    }
}

// Screen points within kTightRows of the origin: finite, in front of the near plane, and
// stepped with rounding errors far below a row, so a triangle of them reaches only its
// points' rows and one more on each side.
bool tight(ScreenPoint a, ScreenPoint b, ScreenPoint c) {
    const auto near = [](ScreenPoint p) { return std::fabs(p.x) <= kTightRows && std::fabs(p.y) <= kTightRows; };
    return near(a) && near(b) && near(c);
}

// The three points lie within one step of each other in x and in y.
bool within_one_step(ScreenPoint a, ScreenPoint b, ScreenPoint c) {
    return std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x}) <= 1 &&
           std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y}) <= 1;
}

// draw_whole_line for tight points: an edge one step long draws its first point alone
// (every stepping starts there), without the slope.
void draw_tight_line(const Canvas& c, ScreenPoint a, ScreenPoint b, const uint8_t rgb[3], RowBand band) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dx) <= 1 && std::fabs(dy) <= 1) {
        if (dx == 0 && dy == 0) return;
        if (a.x >= 0 && a.x < c.width && a.y >= band.first && a.y < band.last)
            plot(c, static_cast<int>(a.x), static_cast<int>(a.y), rgb);
        return;
    }
    draw_whole_line(c, {a.x, a.y, 0}, {b.x, b.y, 0}, rgb, band);
}

Vec3 whole_point(Vec3 p) { return {whole(p.x), whole(p.y), whole(p.z)}; }

// The part of the edge in front of the near plane, cut in clip space before the divide:
// vertices behind the camera would otherwise project mirrored across the picture.
void draw_clipped_edge(const Canvas& c, Vec4 a, Vec4 b, const uint8_t rgb[3], const Scene& s, RowBand band) {
    if (!(a.w >= kNearW) && !(b.w >= kNearW)) return;  // wholly behind (or not a number)
    if (a.w < kNearW) a = lerp(a, b, (kNearW - a.w) / (b.w - a.w));
    if (b.w < kNearW) b = lerp(b, a, (kNearW - b.w) / (a.w - b.w));
    draw_whole_line(c, whole_point(to_screen(a, s)), whole_point(to_screen(b, s)), rgb, band);
}

// Blackens the image; shared among the team when called inside a parallel region.
void clear_image(Scene& s) {
    uint8_t* image = s.frame_image.data();
    const long bytes = static_cast<long>(s.frame_image.size());
#pragma omp for schedule(static)
    for (long i = 0; i < bytes; ++i) image[i] = 0;
}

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

void draw_line(Vec3& a, Vec3& b, const Color& colour) {
    a = whole_point(a);
    b = whole_point(b);
    const uint8_t rgb[3] = {channel_byte(colour.r), channel_byte(colour.g), channel_byte(colour.b)};
    const Canvas c = canvas_of(scene);
    draw_whole_line(c, a, b, rgb, {0, c.height});
}

void RasterEngine::clear() {
    RenderEngine::clear();
    copied_ = false;
}

void RasterEngine::copy_triangles(const Scene& s) {
    if (copied_ && copied_from_ == s.primitives.data() && copied_count_ == s.primitives.size()) return;
    vertices_.clear();
    triangles_.clear();
    // Vertices are keyed by their bits: equal coordinates project to equal points.
    struct Key {
        uint32_t bits[3];
        bool operator==(const Key& o) const {
            return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return (static_cast<size_t>(k.bits[0]) * 0x9E3779B97F4A7C15ull) ^ (static_cast<size_t>(k.bits[1]) * 0xC2B2AE3D27D4EB4Full) ^
                   (static_cast<size_t>(k.bits[2]) * 0x165667B19E3779F9ull);
        }
    };
    std::unordered_map<Key, uint32_t, KeyHash> slots;
    const auto slot_of = [&](Vec3 v) {
        Key k;
        std::memcpy(k.bits, &v, sizeof k.bits);
        const auto [it, added] = slots.try_emplace(k, static_cast<uint32_t>(vertices_.size()));
        if (added) vertices_.push_back(v);
        return it->second;
    };
    for (const PrimitiveBase* prim : s.primitives) {
        if (prim->type != kTriangle) continue;
        const auto* tri = static_cast<const Triangle*>(prim);
        const Color& d = tri->diffuse;
        triangles_.push_back({{slot_of(tri->vertex_a), slot_of(tri->vertex_b), slot_of(tri->vertex_c)},
                              {channel_byte(d.r), channel_byte(d.g), channel_byte(d.b)}});
    }
    clip_.assign(vertices_.size(), Vec4{});
    screen_.assign(vertices_.size(), ScreenPoint{});
    pixel_.assign(vertices_.size(), kOffFrame);
    rows_.assign(triangles_.size(), Rows{});
    copied_ = true;
    copied_from_ = s.primitives.data();
    copied_count_ = s.primitives.size();
}

void RasterEngine::project(const Mat4& m, Scene& s) {
    const Canvas c = canvas_of(s);
    const long count = static_cast<long>(vertices_.size());
#pragma omp for schedule(static)
    for (long i = 0; i < count; ++i) {
        const size_t v = static_cast<size_t>(i);
        clip_[v] = transform(m, vertices_[v]);
        screen_[v] = {NAN, NAN};
        pixel_[v] = kOffFrame;
        if (!(clip_[v].w >= kNearW)) continue;
        const Vec3 at = to_screen(clip_[v], s);
        const ScreenPoint p = {whole(at.x), whole(at.y)};
        screen_[v] = p;
        if (p.x >= 0 && p.x < c.width && p.y >= 0 && p.y < c.height) {
            const size_t slot = static_cast<size_t>(p.y) * static_cast<size_t>(c.width) + static_cast<size_t>(p.x);
            if (slot < c.pixels) pixel_[v] = static_cast<uint32_t>(slot);
        }
    }
}

void RasterEngine::find_rows() {
    // Rows kept in int16: the frame's rows lie within 0 .. kMaxFrameSide.
    const float row_limit = static_cast<float>(kMaxFrameSide + 1);
    const long count = static_cast<long>(triangles_.size());
#pragma omp for schedule(static)
    for (long i = 0; i < count; ++i) {
        const Edges& t = triangles_[static_cast<size_t>(i)];
        const ScreenPoint a = screen_[t.vertex[0]], b = screen_[t.vertex[1]], c = screen_[t.vertex[2]];
        Rows& r = rows_[static_cast<size_t>(i)];
        if (!tight(a, b, c)) {
            r = {INT16_MIN, INT16_MAX};
            continue;
        }
        const float lo = std::clamp(std::min({a.y, b.y, c.y}) - 1, -1.0f, row_limit);
        const float hi = std::clamp(std::max({a.y, b.y, c.y}) + 1, -1.0f, row_limit);
        r = {static_cast<int16_t>(lo), static_cast<int16_t>(hi)};
    }
}

void RasterEngine::draw_band(RowBand band, bool by_rows, Scene& s) {
    const Canvas c = canvas_of(s);
    // Pixel slots of the band's rows: first_slot .. first_slot + band_slots - 1.
    const size_t first_slot = static_cast<size_t>(band.first) * static_cast<size_t>(c.width);
    const size_t band_slots = static_cast<size_t>(band.last - band.first) * static_cast<size_t>(c.width);
    const size_t count = triangles_.size();
    for (size_t i = 0; i < count; ++i) {
        if (by_rows && (rows_[i].hi < band.first || rows_[i].lo >= band.last)) continue;
        const Edges& t = triangles_[i];
        const uint32_t a = t.vertex[0], b = t.vertex[1], d = t.vertex[2];
        const ScreenPoint p[3] = {screen_[a], screen_[b], screen_[d]};
        if (!tight(p[0], p[1], p[2])) {
            // Clipping changes nothing for an edge wholly in front, so these may all go this way.
            draw_clipped_edge(c, clip_[a], clip_[b], t.rgb, s, band);
            draw_clipped_edge(c, clip_[b], clip_[d], t.rgb, s, band);
            draw_clipped_edge(c, clip_[d], clip_[a], t.rgb, s, band);
            continue;
        }
        if (!within_one_step(p[0], p[1], p[2])) {
            draw_tight_line(c, p[0], p[1], t.rgb, band);
            draw_tight_line(c, p[1], p[2], t.rgb, band);
            draw_tight_line(c, p[2], p[0], t.rgb, band);
            continue;
        }
        // Every edge is one step long or none: each draws its first point unless it ends
        // there. The three share a colour, so their order among themselves does not matter.
        const uint32_t q[3] = {pixel_[a], pixel_[b], pixel_[d]};
        for (int e = 0; e < 3; ++e) {
            const uint32_t from = q[e], to = q[(e + 1) % 3];
            if (from != to && from - first_slot < band_slots) plot_slot(c, from, t.rgb);
        }
    }
}

void RasterEngine::render(Scene& s) {
    if (!s.camera) return;
    Mat4 proj, view, m;
    projection_matrix(*s.camera, proj);
    look_at_matrix(*s.camera, view);
    matrix_multiply(m, proj, view);
    copy_triangles(s);
    const long work = static_cast<long>(s.pixel_records.size() + triangles_.size());
#pragma omp parallel if (worth_threads(work))
    {
        clear_image(s);
        mark_untraced(s);
        project(m, s);
        const int bands = omp_get_num_threads(), band = omp_get_thread_num();
        if (bands > 1) find_rows();
        const long height = std::max(s.height, 0);
        draw_band({static_cast<int>(height * band / bands), static_cast<int>(height * (band + 1) / bands)}, bands > 1, s);
    }
}
