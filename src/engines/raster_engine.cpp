#include "engines/raster_engine.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <unordered_map>

#include "core/camera.h"
#include "core/frame_size.h"
#include "core/scene.h"
#include "engines/raster_lines.h"
#include "engines/engine_frame.h"
#include "geometry/triangle.h"

namespace {

// The projection's near distance: its w is the depth in front of the camera.
constexpr float kNearW = 0.1f;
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

Canvas canvas_of(const Scene& s) { return {s.frame_image.size() / 3, s.width, s.height}; }

// A thread's writes of triangle numbers, gathered per pixel before they reach the shared
// marks: neighbouring small triangles draw the same pixels again and again, and only the
// highest number matters, so each pixel costs one atomic maximum while it stays here.
class NumberCache {
public:
    explicit NumberCache(uint32_t* last) : last_(last) {}
    ~NumberCache() { flush(); }
    void put(size_t slot, uint32_t number) {
        Entry& e = entries_[slot % kEntries];
        if (e.slot != slot) {
            flush(e);
            e = {static_cast<uint32_t>(slot), number};
        } else {
            e.number = std::max(e.number, number);
        }
    }

private:
    static constexpr size_t kEntries = 4096;
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Entry {
        uint32_t slot = kNone;
        uint32_t number = 0;
    };
    void flush(const Entry& e) {
        if (e.slot == kNone) return;
        std::atomic_ref<uint32_t> mark(last_[e.slot]);
        uint32_t seen = mark.load(std::memory_order_relaxed);
        while (seen < e.number && !mark.compare_exchange_weak(seen, e.number, std::memory_order_relaxed)) {
        }
    }
    void flush() {
        for (const Entry& e : entries_) flush(e);
    }

    uint32_t* last_;
    Entry entries_[kEntries];
};

struct NumberPen {
    NumberCache* cache;
    uint32_t number;
    void operator()(size_t slot) const { cache->put(slot, number); }
};

// The part of the edge in front of the near plane, cut in clip space before the divide:
// vertices behind the camera would otherwise project mirrored across the picture.
template <typename Pen>
void draw_clipped_edge(const Canvas& c, Vec4 a, Vec4 b, const Scene& s, const Pen& pen) {
    if (!(a.w >= kNearW) && !(b.w >= kNearW)) return;  // wholly behind (or not a number)
    if (a.w < kNearW) a = lerp(a, b, (kNearW - a.w) / (b.w - a.w));
    if (b.w < kNearW) b = lerp(b, a, (kNearW - b.w) / (a.w - b.w));
    draw_whole_line(c, whole_point(to_screen(a, s)), whole_point(to_screen(b, s)), pen);
}

// A pixel of pixel_ (x | y << 16) as a slot of the frame.
size_t pixel_slot(uint32_t packed, int width) {
    return (packed >> 16) * static_cast<size_t>(width) + (packed & 0xFFFF);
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

void RasterEngine::clear() {
    RenderEngine::clear();
    copied_ = false;
}

void RasterEngine::copy_triangles(const Scene& s) {
    if (copied_ && copied_from_ == s.primitives.data() && copied_count_ == s.primitives.size()) return;
    vertex_x_.clear();
    vertex_y_.clear();
    vertex_z_.clear();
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
        const auto [it, added] = slots.try_emplace(k, static_cast<uint32_t>(vertex_x_.size()));
        if (added) vertex_x_.push_back(v.x), vertex_y_.push_back(v.y), vertex_z_.push_back(v.z);
        return it->second;
    };
    for (size_t i = 0; i < s.primitives.size(); ++i) {
        const PrimitiveBase* prim = s.primitives[i];
        Vec3 v[3];
        if (prim->type != kTriangle || !prim->triangle_corners(prim->face_at(i), v)) continue;
        const Color& d = prim->diffuse;
        triangles_.push_back({{slot_of(v[0]), slot_of(v[1]), slot_of(v[2])},
                              {channel_byte(d.r), channel_byte(d.g), channel_byte(d.b)}});
    }
    // Triangle numbers 1 .. size mark the pixels when threads draw.
    assert(triangles_.size() < UINT32_MAX);
    // Whole blocks of four for the projection; the extra vertices belong to no triangle.
    const size_t padded = (vertex_x_.size() + 3) / 4 * 4;
    vertex_x_.resize(padded), vertex_y_.resize(padded), vertex_z_.resize(padded);
    screen_.assign(padded, ScreenPoint{});
    pixel_.assign(padded, kOffFrame);
    copied_ = true;
    copied_from_ = s.primitives.data();
    copied_count_ = s.primitives.size();
}

void RasterEngine::project(const Mat4& m, Scene& s) {
    const Canvas c = canvas_of(s);
    const auto all = [](float v) { return _mm_set1_ps(v); };
    const auto blend = [](__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); };
    // whole() lane by lane.
    const auto truncated = [&](__m128 v) {
        const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(all(-0.0f), v), all(8388608.0f));
        return blend(small, _mm_cvtepi32_ps(_mm_cvttps_epi32(v)), v);
    };
    // The matrix in registers: the stores below could otherwise alias it.
    __m128 matrix[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrix[i][j] = all(m.m[i][j]);
    const auto row = [&](int i, __m128 x, __m128 y, __m128 z) {
        const __m128 sum = _mm_add_ps(_mm_mul_ps(matrix[i][0], x), _mm_mul_ps(matrix[i][1], y));
        return _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(matrix[i][2], z)), matrix[i][3]);
    };
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    // Pixels pack into 16-bit halves only for sides within the frame-size limit; beyond
    // it every triangle takes the stepping.
    const __m128 packable = _mm_castsi128_ps(_mm_set1_epi32(c.width <= kMaxFrameSide && c.height <= kMaxFrameSide ? -1 : 0));
    const long blocks = static_cast<long>(vertex_x_.size() / 4);
#pragma omp for schedule(static)
    for (long block = 0; block < blocks; ++block) {
        const size_t v = static_cast<size_t>(block) * 4;
        const __m128 x = _mm_loadu_ps(&vertex_x_[v]), y = _mm_loadu_ps(&vertex_y_[v]), z = _mm_loadu_ps(&vertex_z_[v]);
        const __m128 qx = row(0, x, y, z), qy = row(1, x, y, z), qw = row(3, x, y, z);
        // transform and to_screen as for one vertex; w is at least kNearW where it counts.
        const __m128 factor = _mm_div_ps(all(1), qw);
        const __m128 front = _mm_cmpge_ps(qw, all(kNearW));
        const __m128 sx = truncated(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(qx, factor), all(1)), all(w)), all(0.5f)));
        const __m128 sy = truncated(_mm_sub_ps(all(h), _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(qy, factor), all(1)), all(h)), all(0.5f))));
        const __m128 px = blend(front, sx, all(NAN)), py = blend(front, sy, all(NAN));
        _mm_storeu_ps(&screen_[v].x, _mm_unpacklo_ps(px, py));
        _mm_storeu_ps(&screen_[v + 2].x, _mm_unpackhi_ps(px, py));
        const __m128 in_frame = _mm_and_ps(_mm_and_ps(_mm_and_ps(packable, front), _mm_and_ps(_mm_cmpge_ps(sx, all(0)), _mm_cmplt_ps(sx, all(w)))),
                                           _mm_and_ps(_mm_cmpge_ps(sy, all(0)), _mm_cmplt_ps(sy, all(h))));
        const __m128i packed = _mm_or_si128(_mm_cvttps_epi32(sx), _mm_slli_epi32(_mm_cvttps_epi32(sy), 16));
        const __m128i keep = _mm_castps_si128(in_frame);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&pixel_[v]), _mm_or_si128(_mm_and_si128(keep, packed), _mm_andnot_si128(keep, _mm_set1_epi32(-1))));
    }
    // A frame whose image is short of its size (resized without new buffers yet).
    if (c.pixels >= static_cast<size_t>(std::max(c.width, 0)) * static_cast<size_t>(std::max(c.height, 0))) return;
#pragma omp for schedule(static)
    for (long i = 0; i < static_cast<long>(pixel_.size()); ++i) {
        uint32_t& packed = pixel_[static_cast<size_t>(i)];
        if (packed != kOffFrame && pixel_slot(packed, c.width) >= c.pixels) packed = kOffFrame;
    }
}

template <typename PenOf>
void RasterEngine::draw_four(size_t first, size_t count, const Mat4& m, const Canvas& c, const Scene& s, const PenOf& pen_of) const {
    assert(count >= 1 && count <= 4);
    // Lanes past count repeat the first triangle and are never drawn.
    alignas(16) uint32_t corner[3][4];
    for (size_t lane = 0; lane < 4; ++lane) {
        const Edges& t = triangles_[first + (lane < count ? lane : 0)];
        for (int k = 0; k < 3; ++k) corner[k][lane] = t.vertex[k];
    }
    const auto pixels = [&](int k) {
        const uint32_t* v = corner[k];
        return _mm_set_epi32(static_cast<int>(pixel_[v[3]]), static_cast<int>(pixel_[v[2]]), static_cast<int>(pixel_[v[1]]),
                             static_cast<int>(pixel_[v[0]]));
    };
    const __m128i a = pixels(0), b = pixels(1), d = pixels(2);
    const __m128i off = _mm_set1_epi32(static_cast<int>(kOffFrame));
    const __m128i outside = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(a, off), _mm_cmpeq_epi32(b, off)), _mm_cmpeq_epi32(d, off));
    // Nonzero unless each coordinate of p is within one step of q's (16-bit lanes, x and y apart).
    const auto apart = [](__m128i p, __m128i q) {
        return _mm_subs_epu16(_mm_add_epi16(_mm_sub_epi16(p, q), _mm_set1_epi16(1)), _mm_set1_epi16(2));
    };
    const __m128i spread = _mm_or_si128(_mm_or_si128(apart(a, b), apart(b, d)), apart(a, d));
    const __m128i small = _mm_andnot_si128(outside, _mm_cmpeq_epi32(spread, _mm_setzero_si128()));
    const __m128i one_pixel = _mm_and_si128(_mm_cmpeq_epi32(a, b), _mm_cmpeq_epi32(b, d));
    const int small_lanes = _mm_movemask_ps(_mm_castsi128_ps(small));
    const int one_pixel_lanes = _mm_movemask_ps(_mm_castsi128_ps(one_pixel));
    // x + y * width in 32-bit lanes from the 16-bit halves.
    const __m128i stride = _mm_set1_epi32(1 | c.width << 16);
    alignas(16) uint32_t slot[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(slot[0]), _mm_madd_epi16(a, stride));
    _mm_store_si128(reinterpret_cast<__m128i*>(slot[1]), _mm_madd_epi16(b, stride));
    _mm_store_si128(reinterpret_cast<__m128i*>(slot[2]), _mm_madd_epi16(d, stride));
    // A small triangle's edges are one step long or none, and each draws its first point
    // unless it ends there: together they draw each pixel of the three, or none when all
    // three are one. They share a colour, so order and repeats among them do not matter.
    const auto draw_small = [&](size_t lane) {
        const auto pen = pen_of(first + lane);
        pen(slot[0][lane]);
        pen(slot[1][lane]);
        pen(slot[2][lane]);
    };
    const int lanes = (1 << count) - 1;
    if ((small_lanes & lanes) == lanes) {
        // Only the drawing lanes, in order: whether a small triangle draws is as good as
        // random, so a branch per triangle would mostly be mispredicted.
        for (int drawn = lanes & ~one_pixel_lanes; drawn; drawn &= drawn - 1) draw_small(static_cast<size_t>(__builtin_ctz(drawn)));
        return;
    }
    for (size_t lane = 0; lane < count; ++lane) {
        if (!(small_lanes >> lane & 1))
            draw_edges(triangles_[first + lane].vertex, m, c, s, pen_of(first + lane));
        else if (!(one_pixel_lanes >> lane & 1))
            draw_small(lane);
    }
}

// Out of line, so that the loop over the small triangles keeps its registers.
template <typename Pen>
[[gnu::noinline]] void RasterEngine::draw_edges(const uint32_t* v, const Mat4& m, const Canvas& c, const Scene& s, const Pen& pen) const {
    const ScreenPoint p[3] = {screen_[v[0]], screen_[v[1]], screen_[v[2]]};
    if (in_front(p[0]) && in_front(p[1]) && in_front(p[2])) {
        for (int e = 0; e < 3; ++e) draw_front_line(c, p[e], p[(e + 1) % 3], pen);
        return;
    }
    // Clipping changes nothing for an edge wholly in front, so these may all go this way.
    const Vec4 clip[3] = {transform(m, vertex(v[0])), transform(m, vertex(v[1])), transform(m, vertex(v[2]))};
    for (int e = 0; e < 3; ++e) draw_clipped_edge(c, clip[e], clip[(e + 1) % 3], s, pen);
}

void RasterEngine::fill_colours(Scene& s) {
    uint8_t* image = s.frame_image.data();
    const long count = static_cast<long>(canvas_of(s).pixels);
#pragma omp for schedule(static)
    for (long i = 0; i < count; ++i) {
        uint32_t& number = last_[static_cast<size_t>(i)];
        static constexpr uint8_t kBlack[3] = {0, 0, 0};
        ColourPen{image, number ? triangles_[number - 1].rgb : kBlack}(static_cast<size_t>(i));
        number = 0;
    }
}

void RasterEngine::render(Scene& s) {
    if (!s.camera) return;
    Mat4 proj, view, m;
    projection_matrix(*s.camera, proj);
    look_at_matrix(*s.camera, view);
    matrix_multiply(m, proj, view);
    copy_triangles(s);
    const bool threads = worth_threads(static_cast<long>(s.pixel_records.size() + triangles_.size())) && omp_get_max_threads() > 1;
    // The marks stay 0 between frames; they change size only with the frame.
    if (threads && last_.size() != canvas_of(s).pixels) last_.assign(canvas_of(s).pixels, 0);
    const long blocks = static_cast<long>((triangles_.size() + 3) / 4);
#pragma omp parallel if (threads)
    {
        mark_untraced(s);
        project(m, s);
        const Canvas c = canvas_of(s);
        const size_t triangles = triangles_.size();
        const auto rest = [&](size_t first) { return std::min<size_t>(4, triangles - first); };
        if (blocks == 0) {
            clear_image(s);
        } else if (omp_get_num_threads() == 1) {
            uint8_t* image = s.frame_image.data();
            std::memset(image, 0, s.frame_image.size());
            const auto colour_of = [&](size_t i) { return ColourPen{image, triangles_[i].rgb}; };
            for (size_t first = 0; first < triangles; first += 4) draw_four(first, rest(first), m, c, s, colour_of);
        } else {
            {
                NumberCache cache(last_.data());
                const auto number_of = [&](size_t i) { return NumberPen{&cache, static_cast<uint32_t>(i + 1)}; };
#pragma omp for schedule(dynamic, 1024) nowait
                for (long block = 0; block < blocks; ++block) {
                    const size_t first = static_cast<size_t>(block) * 4;
                    draw_four(first, rest(first), m, c, s, number_of);
                }
            }  // the cache's last numbers reach the marks here
#pragma omp barrier
            fill_colours(s);
        }
    }
}
