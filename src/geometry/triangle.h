#pragma once
// A triangle given by its three vertices; the normal follows their order.
#include <cassert>
#include <cmath>

#include "geometry/plane.h"
#include "geometry/primitive.h"

// The facet normal of corners a, b, c, the unit vector of their facet_cross: the normal
// follows their order.
inline Vec3 facet_cross(Vec3 a, Vec3 b, Vec3 c) { return cross(b - a, c - b); }
inline Vec3 facet_normal(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 m = facet_cross(a, b, c);
    return m * unit_scale(m);
}

// The representative point the accelerator's build sorts a triangle by.
inline Vec3 triangle_center(Vec3 a, Vec3 b, Vec3 c) { return (a + b + c) * 0.33333f; }

// The facet normal of the triangle, or where its shading record (into mesh_shading.faces;
// -1 for a plain facet) gives vertex normals (and smooth_normals is on), their blend at p,
// turned to the facet normal's side so that back faces stay back faces.
Vec3 shaded_normal(const Vec3 (&corners)[3], Vec3 normal, int32_t shading, Vec3 p);

// The material's colours at p of the triangle: where its shading record gives vertex
// colours, the diffuse colour times their blend at p; where it gives texture coordinates
// and its material a map, times the map's texel there.
void shaded_colours(const Vec3 (&corners)[3], Vec3 normal, int32_t shading, Vec3 p, Color& ambient_colour,
                    Color& diffuse_colour);

class Triangle : public PrimitiveBase {
public:
    Triangle() : PrimitiveBase(kTriangle) {}
    Vec3 normal_at(Vec3 p) const override;  // shaded_normal
    void surface_colours(Vec3 p, int32_t face, Color& ambient_colour, Color& diffuse_colour) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    Vec3 center() const override;
    void update() override;
    bool triangle_corners(int32_t face, Vec3 (&corners)[3]) const override;
    void compute_normal();
    void set_vertices(Vec3 a, Vec3 b, Vec3 c);

    Vec3 vertex_a, vertex_b, vertex_c;
    int32_t shading = -1;  // its record in mesh_shading.faces; -1 for a plain facet
};

inline constexpr float kMinTriangleDistance = 1e-9f;

// One float as a lane of the packet walks' lane operations (geometry/simd_lanes.h): the
// edge rule below is written once against them, so that triangle_hit and the packets'
// triangle test decide every ray with the same float operations.
struct OneLane {
    using V = float;
    static V set1(float x) { return x; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V abs(V a) { return std::fabs(a); }
    static bool lt(V a, V b) { return a < b; }
};

template <typename L, typename V = typename L::V>
[[gnu::always_inline]] inline V l1_norm(V x, V y, V z) {
    return L::add(L::add(L::abs(x), L::abs(y)), L::abs(z));
}

inline float l1_norm(Vec3 v) { return l1_norm<OneLane>(v.x, v.y, v.z); }

// dot (normal, cross (u, p - from)) for the edge from `from` along u: above 0 on the inner
// side of the edge, whatever side the ray comes from.
template <typename L, typename V = typename L::V>
[[gnu::always_inline]] inline V edge_value(Vec3 normal, Vec3 from, Vec3 u, V px, V py, V pz) {
    const auto set = [](float v) { return L::set1(v); };
    const V vx = L::sub(px, set(from.x)), vy = L::sub(py, set(from.y)), vz = L::sub(pz, set(from.z));
    const V wx = L::sub(L::mul(set(u.y), vz), L::mul(set(u.z), vy));
    const V wy = L::sub(L::mul(set(u.z), vx), L::mul(set(u.x), vz));
    const V wz = L::sub(L::mul(set(u.x), vy), L::mul(set(u.y), vx));
    return L::add(L::add(L::mul(set(normal.x), wx), L::mul(set(normal.y), wy)), L::mul(set(normal.z), wz));
}

// How far rounding can carry the edge value of a point on an edge below 0, in multiples
// of 2^-24, twice what the arithmetic reaches for triangles whose angle at the second
// vertex (where the normal's cross product is taken) is 30 degrees or more. The error of
// t (from its quotient, and from the normal's rounding over the triangle) moves p along
// the ray, and with it an edge value by |g| = |dot (normal, cross (u, dir))| per unit,
// over |cos|: the "along" part. The rounding of p's coordinates (an ulp or so of the
// origin's and of t) and of the edge value itself move it by at most the edge's L1
// length per unit: the "across" part. Sizes are L1 perimeters.
inline constexpr float kSlackAlongT = 24 * 0x1p-24f;
inline constexpr float kSlackAlongSize = 40 * 0x1p-24f;
inline constexpr float kSlackAcrossT = 12 * 0x1p-24f;
inline constexpr float kSlackAcrossSize = 16 * 0x1p-24f;
inline constexpr float kSlackAcrossOrigin = 2 * 0x1p-24f;

// The edge rule of the triangle test, lane by lane, every bound multiplied by |cos| (so
// that nothing divides): a point is outside an edge when its edge value times |cos| lies
// below minus the edge's slack, |g| * along + edge_l1 * across * |cos|, where g is the
// edge value of the ray's direction (how fast the edge value changes along the ray).
// The rough bound perimeter * (along + across) is at least twice any edge's slack
// (|g| <= |u| <= edge_l1 <= perimeter / 2, |cos| <= 1), so a value below minus it is
// outside whether the edge's slack is asked or not; only values between need it.
template <typename L>
struct EdgeSlack {
    using V = typename L::V;
    static constexpr float kRoughT = kSlackAlongT + kSlackAcrossT;
    static constexpr float kRoughSize = kSlackAlongSize + kSlackAcrossSize;
    V t, cosine, origin_slack;
    float perimeter;
    V rough;  // minus the rough bound
    // cosine: |dot (normal, dir)|; origin_slack: that of the ray's origin (origin_slack ()).
    [[gnu::always_inline]] EdgeSlack(V t_, V cosine_, V origin_slack_, float perimeter_)
        : t(t_),
          cosine(cosine_),
          origin_slack(origin_slack_),
          perimeter(perimeter_),
          rough(L::mul(L::set1(-perimeter),
                       L::add(L::mul(L::set1(kRoughT), t), L::add(L::set1(kRoughSize * perimeter), origin_slack)))) {}
    [[gnu::always_inline]] auto clearly_outside(V side) const { return L::lt(L::mul(side, cosine), rough); }
    [[gnu::always_inline]] auto outside(V side, V g, float edge_l1) const {
        const V along = L::add(L::mul(L::set1(kSlackAlongT), t), L::set1(kSlackAlongSize * perimeter));
        const V across =
            L::add(L::add(L::mul(L::set1(kSlackAcrossT), t), L::set1(kSlackAcrossSize * perimeter)), origin_slack);
        return L::lt(L::mul(side, cosine),
                     L::sub(L::mul(L::set1(-edge_l1), L::mul(across, cosine)), L::mul(L::abs(g), along)));
    }
};

template <typename L, typename V = typename L::V>
[[gnu::always_inline]] inline V origin_slack(V x, V y, V z) {
    return L::mul(L::set1(kSlackAcrossOrigin), l1_norm<L>(x, y, z));
}

// The L1 perimeter of triangle a, b, c: the size its slack grows with.
inline float l1_perimeter(Vec3 a, Vec3 b, Vec3 c) { return l1_norm(b - a) + l1_norm(c - b) + l1_norm(a - c); }

// Whether the point of edge value side < 0 on the edge from `from` along u of a triangle
// (normal, perimeter), met by the ray at t, lies beyond the edge's slack.
inline bool beyond_edge_slack(float side, Vec3 u, Vec3 normal, float perimeter, const Ray& ray, float t) {
    const Vec3 o = ray.origin, d = ray.dir;
    const EdgeSlack<OneLane> slack(t, std::fabs(dot(normal, d)), origin_slack<OneLane>(o.x, o.y, o.z), perimeter);
    return slack.clearly_outside(side) ||
           slack.outside(side, edge_value<OneLane>(normal, {}, u, d.x, d.y, d.z), l1_norm(u));
}

// The triangle test on vertices a, b, c with the normal of their order: lowers hit.t to
// the crossing when it is nearer and inside. Triangle::intersect, a mesh's faces and the
// accelerator's leaf records (which make the facet normal from their corners) all test
// through this, so they agree bit for bit.
//
// Watertight: a point is outside an edge only when its edge value lies below 0 by more
// than rounding can explain (EdgeSlack), so that a ray through an edge or a vertex that
// triangles share is taken by each of them, and the nearest crossing wins (among equal
// distances the first triangle met). Where all three edge values are 0 or more the slack
// is not asked: the same hits at the same distances as a test without it.
inline bool triangle_hit(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, const Ray& ray, HitRecord& hit) {
    float t;
    if (!plane_crossing(a, normal, ray.origin, ray.dir, t)) return false;
    // Distance first: most candidates of a mesh lie behind the closest hit so far.
    if (!(t > kMinTriangleDistance && t < hit.t)) return false;
    const Vec3 p = ray.origin + ray.dir * t;
    // Edge by edge: most candidates that get here lie outside the first one tested.
    const auto outside = [&](Vec3 from, Vec3 to) {
        const Vec3 u = to - from;
        const float side = edge_value<OneLane>(normal, from, u, p.x, p.y, p.z);
        return side < 0 && beyond_edge_slack(side, u, normal, l1_perimeter(a, b, c), ray, t);
    };
    if (outside(a, b) || outside(b, c) || outside(c, a)) return false;
    hit.t = t;
    return true;
}
