#pragma once
// The stepping of the wireframe's edges: which pixels a segment between two screen points
// draws, whatever its length or however far its ends lie outside the frame.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/vec3.h"

// The frame as the lines write it: a pixel is written when it lies in the frame and its
// three bytes in the image, as put_pixel decides.
struct Canvas {
    size_t pixels;
    int width, height;
};

// A vertex's truncated screen point; NaN when it lies behind the near plane.
struct ScreenPoint {
    float x, y;
};

// Truncation toward zero without a library call: floats of 2^23 and beyond (and NaN) are
// whole already, the rest fit an int.
inline float whole(float v) { return std::fabs(v) < 8388608.0f ? static_cast<float>(static_cast<int>(v)) : v; }

// The bytes put_pixel would write for the colour: each channel clamped to 0 .. 255 (NaN to 0).
inline uint8_t channel_byte(float c) { return !(c >= 0) ? 0 : c > 255 ? 255 : static_cast<uint8_t>(c); }

// Where a drawn pixel goes (the engine has a second pen for threads drawing at once):
// its colour straight into the image.
struct ColourPen {
    uint8_t* image;
    const uint8_t* rgb;
    void operator()(size_t slot) const {
        const uint8_t r = rgb[0], g = rgb[1], b = rgb[2];
        uint8_t* p = image + slot * 3;
        p[0] = r, p[1] = g, p[2] = b;
    }
};

// Pen(slot) for pixel (x, y) when its slot lies in the image.
template <typename Pen>
void plot_in_frame(const Canvas& c, int x, int y, const Pen& pen) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x);
    if (at < c.pixels) pen(at);
}

// The integers stepped from `from` towards `to` (excluded), cut to lo_limit .. hi_limit - 1;
// false when none is left. from and to are whole numbers held as floats, of any size.
inline bool steps_within(float from, float to, int lo_limit, int hi_limit, int& lo, int& hi) {
    float first = from < to ? from : to + 1;
    float last = from < to ? to - 1 : from;
    first = std::max(first, static_cast<float>(lo_limit));
    last = std::min(last, static_cast<float>(hi_limit - 1));
    if (!(first <= last)) return false;
    lo = static_cast<int>(first);
    hi = static_cast<int>(last);
    return true;
}

inline bool finite_point(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

inline Vec3 whole_point(Vec3 p) { return {whole(p.x), whole(p.y), whole(p.z)}; }

// The segment between two truncated points, only the pixels in the frame.
template <typename Pen>
void draw_whole_line(const Canvas& c, Vec3 a, Vec3 b, const Pen& pen) {
    if (!finite_point(a) || !finite_point(b)) return;
    int lo, hi;
    if (a.x == b.x) {
        if (!(a.x >= 0 && a.x < c.width) || !steps_within(a.y, b.y, 0, c.height, lo, hi)) return;
        for (int y = lo; y <= hi; ++y) plot_in_frame(c, static_cast<int>(a.x), y, pen);
    } else if (a.y == b.y) {
        if (!(a.y >= 0 && a.y < c.height) || !steps_within(a.x, b.x, 0, c.width, lo, hi)) return;
        for (int x = lo; x <= hi; ++x) plot_in_frame(c, x, static_cast<int>(a.y), pen);
    } else {
        const float m = (a.y - b.y) / (a.x - b.x);
        if (-1 <= m && m <= 1) {
            if (!steps_within(a.x, b.x, 0, c.width, lo, hi)) return;
            for (int x = lo; x <= hi; ++x) {
                const float y = whole((static_cast<float>(x) - a.x) * m + a.y);
                if (y >= 0 && y < c.height) plot_in_frame(c, x, static_cast<int>(y), pen);
            }
        } else {
            const float inv = 1 / m;
            if (!steps_within(a.y, b.y, 0, c.height, lo, hi)) return;
            for (int y = lo; y <= hi; ++y) {
                const float x = whole((static_cast<float>(y) - a.y) * inv + a.x);
                if (x >= 0 && x < c.width) plot_in_frame(c, static_cast<int>(x), y, pen);
            }
        }
    }
}

// A screen point of a vertex in front of the near plane (the others are NaN).
inline bool in_front(ScreenPoint p) { return !std::isnan(p.x); }

// draw_whole_line for points in front: an edge one step long draws its first point alone
// (every stepping starts there), without the slope.
template <typename Pen>
void draw_front_line(const Canvas& c, ScreenPoint a, ScreenPoint b, const Pen& pen) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dx) <= 1 && std::fabs(dy) <= 1) {
        if (dx == 0 && dy == 0) return;
        if (a.x >= 0 && a.x < c.width && a.y >= 0 && a.y < c.height) plot_in_frame(c, static_cast<int>(a.x), static_cast<int>(a.y), pen);
        return;
    }
    draw_whole_line(c, {a.x, a.y, 0}, {b.x, b.y, 0}, pen);
}

// Draws the segment from start to end (not the end point itself) in the colour, clamped
// to bytes, after truncating both points in place. Only the steps that land in the frame
// are taken, so end points far outside cost nothing and never reach an integer conversion.
void draw_line(Vec3& start, Vec3& end, const Color& colour);
