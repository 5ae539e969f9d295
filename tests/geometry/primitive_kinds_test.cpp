/*
 * Shoots hand-placed rays at single primitives and compares the distance found with values worked
 * out by hand, with no tree involved. A test fills in an object's public fields, calls update() or
 * set_vertices() where the kind derives its frame or box from them, and only then passes a table
 * of rays to expect_rays. A table row holds a label, origin, direction, expected distance or
 * kMiss, and optionally the limit the search starts from. Two tests touch global state, the scene
 * and debug_level, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/debug_log.h"
#include "core/scene.h"
#include "geometry/cylinder.h"
#include "geometry/disc.h"
#include "geometry/line_segment.h"
#include "geometry/plane.h"
#include "geometry/rectangle.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"
#include "geometry_helpers.h"
#include "support/scene_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The trace labels a failure as coming from the box, since expect_vec is also used on normals and
// centres.
void expect_box(const PrimitiveBase& p, Vec3 lo, Vec3 hi) {
    SCOPED_TRACE("bounds");
    expect_vec(p.bounds_min, lo);
    expect_vec(p.bounds_max, hi);
}

// update() has to follow the assignments, because the box checked below is derived from pos and
// radius.
Sphere sphere(Vec3 centre, float radius) {
    Sphere s;
    s.pos = centre;
    s.radius = radius;
    s.update();
    return s;
}

// The box starts inverted, with its minimum above its maximum, so it contains no point. center()
// must return pos here: the midpoint of that box would be the origin instead.
TEST(GeometryBase, FreshObjectHasTheEmptyBoxAndIsNeverHit) {
    PrimitiveBase p(kPointLight);
    p.pos = {1, 2, 3};
    EXPECT_EQ(p.type, kPointLight);
    expect_box(p, {1e37f, 1e37f, 1e37f}, {-1e37f, -1e37f, -1e37f});
    expect_rays(p, {{"base object", {0, 0, -5}, {0, 0, 1}, kMiss}});
    EXPECT_EQ(p.center(), (Vec3{1, 2, 3}));
    EXPECT_EQ(p.normal_at({1, 1, 1}), (Vec3{}));
}

// Clearing the global scene first makes the numbering start at 0; objnum must equal the object's
// index in scene.primitives.
TEST(GeometryBase, AddPrimitiveNumbersObjectsInTheOrderAdded) {
    reset_scene();
    PrimitiveBase* objects[] = {new Triangle(), new PrimitiveBase(kPointLight), new Sphere()};
    for (PrimitiveBase* p : objects) add_primitive(p);
    // An ASSERT rather than an EXPECT, so that a short list ends the test before the loop indexes
    // past its end.
    ASSERT_EQ(scene.primitives.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.primitives[i], objects[i]);
        EXPECT_EQ(objects[i]->objnum, i);
    }
    reset_scene();
}

// The exit row starts at z = 0.95, leaving 0.05 to the surface, which is under the 0.1 minimum.
// The tangent ray touches at one point only and still counts as a hit.
TEST(GeometryKinds, SphereRays) {
    const Sphere unit = sphere({0, 0, 0}, 1);
    expect_rays(unit, {
        {"from outside", {0, 0, -5}, {0, 0, 1}, 4},
        {"from the centre: the far side", {0, 0, 0}, {0, 0, 1}, 1},
        {"exit nearer than 0.1", {0, 0, 0.95f}, {0, 0, 1}, kMiss},
        {"passes beside", {0, 2, -5}, {0, 0, 1}, kMiss},
        {"points away", {0, 0, -5}, {0, 0, -1}, kMiss},
        {"tangent", {1, 0, -5}, {0, 0, 1}, 5},
        {"zero direction", {0, 0, -5}, {0, 0, 0}, kMiss},
        {"hit at 3 behind a limit of 2", {0, 0, -4}, {0, 0, 1}, kMiss, 2},
    });
    expect_rays(sphere({kNaN, 0, 0}, 1), {{"NaN centre", {0, 0, -5}, {0, 0, 1}, kMiss}});
    expect_box(sphere({1, 1, 1}, 2), {-1, -1, -1}, {3, 3, 3});
    // The normal comes back with length 2, so callers can't assume that it is a unit vector.
    EXPECT_EQ(unit.normal_at({0, 2, 0}), (Vec3{0, 2, 0}));
}

// A ray that starts on the plane hits at distance 0, unlike the triangle and the disc below, which
// report a miss there.
TEST(GeometryKinds, PlaneRays) {
    Plane plane;
    plane.normal = {0, 1, 0};
    expect_rays(plane, {
        {"straight down", {0, 1, 0}, {0, -1, 0}, 1},
        {"parallel", {0, 1, 0}, {1, 0, 0}, kMiss},
        {"starting on the plane", {3, 0, 0}, {0, -1, 0}, 0},
        {"plane behind the origin", {0, 1, 0}, {0, 1, 0}, kMiss},
        {"from below", {0, -2, 0}, {0, 1, 0}, 2},
        {"limit nearer", {0, 1, 0}, {0, -1, 0}, kMiss, 0.5f},
    });
    Plane flat;  // zero normal
    expect_rays(flat, {{"zero normal", {0, 1, 0}, {0, -1, 0}, kMiss}});
    EXPECT_TRUE(plane.unbounded());
}

TEST(GeometryKinds, TriangleRays) {
    Triangle tri;
    tri.set_vertices({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    expect_vec(tri.normal, {0, 0, 1});
    // The centre is the mean of the vertices, (0 + 1 + 0) / 3 in x, and not the box midpoint,
    // which would be 0.5.
    expect_vec(tri.center(), {0.33333f, 0.33333f, 0});
    expect_box(tri, {0, 0, 0}, {1, 1, 0});
    // Edges and vertices belong to the triangle, and both faces can be hit. The hypotenuse row
    // misses because 0.6 + 0.6 exceeds 1.
    expect_rays(tri, {
        {"from the front", {0.25f, 0.25f, 1}, {0, 0, -1}, 1},
        {"from the back", {0.25f, 0.25f, -1}, {0, 0, 1}, 1},
        {"outside the hypotenuse", {0.6f, 0.6f, 1}, {0, 0, -1}, kMiss},
        {"on an edge", {0.5f, 0, 1}, {0, 0, -1}, 1},
        {"on a vertex", {0, 0, 1}, {0, 0, -1}, 1},
        {"parallel", {0.25f, 0.25f, 1}, {1, 0, 0}, kMiss},
        {"origin on the surface", {0.25f, 0.25f, 0}, {0, 0, 1}, kMiss},
        {"lowers a limit of 2", {0.25f, 0.25f, 1.5f}, {0, 0, -1}, 1.5f, 2},
    });

    // The ray does cross the line the triangle has collapsed to, at (1.5, 1.5, 1.5), so the miss
    // is due to the zero area and not to the ray's position.
    Triangle degenerate;
    degenerate.set_vertices({1, 1, 1}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(degenerate.normal, (Vec3{}));
    expect_rays(degenerate, {{"coincident vertices", {1.5f, 1.5f, 0}, {0, 0, 1}, kMiss}});
}

TEST(GeometryKinds, DiscRaysAndBounds) {
    Disc disc;
    disc.normal = {0, 0, 1};
    disc.radius = 1;
    disc.update();
    expect_box(disc, {-1, -1, 0}, {1, 1, 0});
    expect_rays(disc, {
        {"inside the rim", {0.5f, 0, 2}, {0, 0, -1}, 2},
        {"from below", {0.5f, 0, -2}, {0, 0, 1}, 2},
        {"outside the rim", {1.5f, 0, 2}, {0, 0, -1}, kMiss},
        {"parallel", {0, 0, 2}, {1, 0, 0}, kMiss},
        {"origin on the disc", {0, 0, 0}, {0, 0, 1}, kMiss},
        {"limit nearer", {0.5f, 0, 2}, {0, 0, -1}, kMiss, 1},
    });

    Disc tilted;
    tilted.pos = {1, 2, 3};
    tilted.normal = {1, 0, 1};  // not unit: the box must not depend on it
    tilted.radius = 2;
    tilted.update();
    // Along an axis the disc reaches radius * sqrt(1 - n * n), with n that component of the unit
    // normal. Here n * n is 0.5 in x and z, giving about 1.414, and 0 in y, giving the full 2.
    const float r = 2 * std::sqrt(0.5f);
    expect_box(tilted, {1 - r, 0, 3 - r}, {1 + r, 4, 3 + r});

    // The copy keeps the box computed for radius 1, as update() isn't called again; the ray would
    // hit at that radius, so only the NaN makes it miss.
    Disc nan_radius = disc;
    nan_radius.radius = kNaN;
    expect_rays(nan_radius, {{"NaN radius", {0.5f, 0, 2}, {0, 0, -1}, kMiss}});
}

TEST(GeometryKinds, RectangleFrameRaysAndBounds) {
    Rectangle rect;
    rect.normal = {0, 0, 1};
    rect.up_vector = {0, 3, 0};
    rect.extent_up = 3;
    rect.extent_side = 1;
    rect.update();
    // The side vector is normal x up, (0, 0, 1) x (0, 1, 0) = (-1, 0, 0). update() also scales
    // up_vector to unit length, and the extents count from the centre, so the rectangle is 6 high
    // and 2 wide.
    expect_vec(rect.side, {-1, 0, 0});
    expect_vec(rect.up_vector, {0, 1, 0});
    expect_box(rect, {-1, -3, 0}, {1, 3, 0});
    expect_rays(rect, {
        {"inside", {0.5f, 2.5f, 5}, {0, 0, -1}, 5},
        {"beyond the up extent", {0, 3.5f, 5}, {0, 0, -1}, kMiss},
        {"beyond the side extent", {1.5f, 0, 5}, {0, 0, -1}, kMiss},
        {"parallel", {0, 0, 5}, {0, 1, 0}, kMiss},
    });

    Rectangle empty = rect;
    empty.extent_up = empty.extent_side = 0;
    expect_rays(empty, {{"zero extents", {0.5f, 0.5f, 5}, {0, 0, -1}, kMiss}});
}

TEST(GeometryKinds, LineSegmentFormsAndRays) {
    // From (1, 2, 3) to (4, 6, 3) is (3, 4, 0), of length 5; update() overwrites the end point in
    // normal with the unit direction (0.6, 0.8, 0).
    LineSegment to_end;  // normal given as the end point
    to_end.pos = {1, 2, 3};
    to_end.normal = {4, 6, 3};
    to_end.update();
    expect_vec(to_end.normal, {0.6f, 0.8f, 0});
    EXPECT_FLOAT_EQ(to_end.length, 5);

    LineSegment along;  // normal given as a direction, radius as the length
    along.pos = {1, 2, 3};
    along.normal = {0, 0, 3};
    along.radius = 2;
    along.update();
    expect_vec(along.normal, {0, 0, 1});
    EXPECT_FLOAT_EQ(along.length, 2);

    // With pos left at its default, the segment runs from the origin up to y = 5, so the rows at y
    // = 6 and y = -1 pass just beyond its two ends.
    LineSegment seg;
    seg.normal = {0, 5, 0};
    seg.update();
    // The tube is 0.002 wide per unit of distance: 0.02 at distance 10.
    expect_rays(seg, {
        {"through the axis", {0, 2, -10}, {0, 0, 1}, 10},
        {"within the tube", {0.01f, 2, -10}, {0, 0, 1}, 10},
        {"outside the tube", {0.5f, 2, -10}, {0, 0, 1}, kMiss},
        {"past the end", {0, 6, -10}, {0, 0, 1}, kMiss},
        {"before the start", {0, -1, -10}, {0, 0, 1}, kMiss},
        {"points away", {0, 2, -10}, {0, 0, -1}, kMiss},
        {"parallel", {0, 2, -10}, {0, 1, 0}, kMiss},
    });

    // Start and end coincide, so there is no direction to normalise; the ray goes straight through
    // the point and must still miss.
    LineSegment point;  // end point equals the start
    point.pos = point.normal = {1, 1, 1};
    point.update();
    expect_rays(point, {{"zero length", {1, 1, -10}, {0, 0, 1}, kMiss}});
}

TEST(GeometryKinds, CylinderRaysFromOutsideAndInside) {
    // The same table runs with a unit axis and one of length 3, so no result may depend on the
    // axis's length.
    for (Vec3 axis : {Vec3{0, 1, 0}, Vec3{0, 3, 0}}) {
        SCOPED_TRACE(axis.y);
        Cylinder cyl;
        cyl.normal = axis;
        cyl.radius = 1;
        // In the oblique row x advances 4 to reach the surface and y advances as much, so the path
        // is 4 * sqrt(2) long: distances are true lengths, whatever the direction's scale. The
        // start at y = 7 shows that the cylinder has no end caps near the origin.
        expect_rays(cyl, {
            {"from outside", {-5, 0, 0}, {1, 0, 0}, 4},
            {"oblique", {-5, 0, 0}, {1, 1, 0}, 4 * std::sqrt(2.0f)},
            {"from the axis: where it leaves", {0, 7, 0}, {1, 0, 0}, 1},
            {"from inside off the axis", {0.5f, 0, 0}, {-1, 0, 0}, 1.5f},
            {"passes beside", {-5, 0, 2}, {1, 0, 0}, kMiss},
            {"parallel to the axis", {0, -5, 0.5f}, {0, 1, 0}, kMiss},
            {"points away", {-5, 0, 0}, {-1, 0, 0}, kMiss},
            {"limit nearer", {-5, 0, 0}, {1, 0, 0}, kMiss, 3},
        });
        expect_vec(cyl.normal_at({1, 5, 0}), {1, 0, 0});
        Vec3 point;
        // distance() gives the signed entry point even when it lies behind the origin, whereas the
        // rays above that start inside report the exit.
        EXPECT_NEAR(cyl.distance({0, 0, 0}, {1, 0, 0}, &point), -1, 1e-5f);  // entering behind
        expect_vec(point, {-1, 0, 0});
    }
}

TEST(GeometryKinds, CylinderNormalIsLoggedAtLevelTwo) {
    Cylinder cyl;
    cyl.normal = {0, 1, 0};
    // debug_level is global, so it is restored before the check, and later tests run at the level
    // they expect even if this one fails.
    const int saved = debug_level;
    debug_level = 2;
    testing::internal::CaptureStdout();
    cyl.normal_at({1, 0, 0});
    const std::string out = testing::internal::GetCapturedStdout();
    debug_level = saved;
    EXPECT_EQ(out, " _normal_sphere_hyper\n");
}

}  // namespace
