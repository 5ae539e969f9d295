#pragma once
// Three-component single-precision values: points, directions and colours.
#include <cmath>

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// Colours use the same layout, on a 0..255 scale per channel while shading.
struct Color {
    float r = 0, g = 0, b = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vec3 operator-(Vec3 v) { return {-v.x, -v.y, -v.z}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline Vec3& operator-=(Vec3& a, Vec3 b) { return a = a - b; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Color operator-(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Color operator*(Color c, float s) { return {c.r * s, c.g * s, c.b * s}; }
inline Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Color& operator+=(Color& a, Color b) { return a = a + b; }

inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
inline float dist2(Vec3 a, Vec3 b) {
    Vec3 d = b - a;
    return dot(d, d);
}

// Vectors of length 1e-9 or less are left as they are (the zero vector included).
inline constexpr float kNormalizeEpsilon = 1e-9f;
// What normalize scales v by: 1 / its length, or 1 where it is left as it is.
inline float unit_scale(Vec3 v) {
    const float len = length(v);
    return len > kNormalizeEpsilon ? 1.0f / len : 1.0f;
}
inline void normalize(Vec3& v) {
    float len = length(v);
    if (len > kNormalizeEpsilon) v = v * (1.0f / len);
}
inline Vec3 normalized(Vec3 v) {
    normalize(v);
    return v;
}

// Bounding boxes start empty (lower corner above upper corner) and grow by union.
inline constexpr float kEmptyBoxLimit = 1e37f;
inline void grow_box(Vec3& lo, Vec3& hi, Vec3 p) {
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
}
