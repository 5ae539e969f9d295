#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/ray.h"
#include "core/scene.h"
#include "core/scene_bounds.h"
#include "core/scene_load.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"
#include "support/scene_fixture.h"

namespace {

// The tolerance is absolute and per component. A NaN component fails too, since its difference is
// never within the tolerance.
void expect_vec(Vec3 v, Vec3 want) {
    EXPECT_NEAR(v.x, want.x, 1e-5f);
    EXPECT_NEAR(v.y, want.y, 1e-5f);
    EXPECT_NEAR(v.z, want.z, 1e-5f);
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { reset_scene(); }
    void TearDown() override { release_scene(); }
    Camera& cam() { return *scene.camera; }
    void look_along_x() {
        cam().pos = {0, 0, 0};
        cam().lookat = {10, 0, 0};
        cam().up = {0, 0, 7};
        camera_update(cam());
    }
};

TEST_F(CameraTest, SquareFrameLookingAlongX) {
    look_along_x();
    expect_vec(cam().lookV, {1, 0, 0});
    expect_vec(cam().horz, {0, 1, 0});
    expect_vec(cam().vert, {0, 0, 1});
    // The corner is lookV + horz + vert: (1,0,0) + (0,1,0) + (0,0,1).
    expect_vec(cam().corner, {1, 1, 1});
    expect_vec(cam().up, {0, 0, 1});  // stored back normalised
    // The image plane is 2 units wide, from +1 to -1 along horz, and is shared among 512 pixels.
    EXPECT_FLOAT_EQ(cam().step_x, 2.0f / 512);
    EXPECT_FLOAT_EQ(cam().step_y, 2.0f / 512);
    // Pixel 256 lies 256 * 2/512 = 1 unit from the corner on both axes, which is the middle of the
    // plane.
    expect_vec(normalized(primary_direction(cam(), 256, 256)), {1, 0, 0});
}

// The primary rays of a row, four at a time, are prepare_ray's rays bit for bit: cameras
// looking along an axis (zero and -0 components, infinite inverses), oblique and wide
// frames, pixels left of and beyond the frame, and short spans.
TEST_F(CameraTest, PrimaryRaysOfASpanAreTheSingleRays) {
    struct View {
        Vec3 pos, lookat, up;
        int width, height;
    } views[] = {{{0, 0, 0}, {10, 0, 0}, {0, 0, 7}, 512, 512},
                 {{1, 2, 3}, {1, 2, -3}, {0, 1, 0}, 17, 5},
                 {{-4, 5, 0.5f}, {3, -1, 2}, {0.3f, 1, -0.2f}, 640, 480},
                 {{0, 0, 0}, {0, -1, 0}, {1, 0, 0}, 4, 4096}};
    for (const View& v : views) {
        scene.width = v.width;
        scene.height = v.height;
        cam().pos = v.pos;
        cam().lookat = v.lookat;
        cam().up = v.up;
        camera_update(cam());
        for (int y : {0, v.height / 2, v.height - 1, -3}) {
            // Starting at width - 3, a span of four ends one pixel beyond the frame: 14 to 17 for
            // the width of 17.
            for (int x : {0, v.width / 2 - 2, v.width - 3, -7}) {
                for (int count = 1; count <= 4; ++count) {
                    Ray rays[4];
                    primary_rays(cam(), x, y, count, rays);
                    for (int i = 0; i < count; ++i) {
                        SCOPED_TRACE(testing::Message() << v.width << "x" << v.height << " at " << x + i << "," << y);
                        Ray single;
                        // prepare_ray is given just the direction, so the origin is filled in here
                        // for the comparison.
                        single.origin = cam().pos;
                        prepare_ray(single, primary_direction(cam(), static_cast<float>(x + i), static_cast<float>(y)));
                        // Bit patterns, so that -0 and 0 or two NaNs are told apart too.
                        EXPECT_EQ(std::memcmp(&rays[i].origin, &single.origin, sizeof(Vec3)), 0);
                        EXPECT_EQ(std::memcmp(&rays[i].dir, &single.dir, sizeof(Vec3)), 0);
                        EXPECT_EQ(std::memcmp(&rays[i].inv_dir, &single.inv_dir, sizeof(Vec3)), 0);
                        EXPECT_EQ(std::memcmp(rays[i].slab, single.slab, sizeof(single.slab)), 0);
                        EXPECT_EQ(std::memcmp(rays[i].sign, single.sign, sizeof(single.sign)), 0);
                        EXPECT_EQ(std::memcmp(rays[i].nsign, single.nsign, sizeof(single.nsign)), 0);
                    }
                }
            }
        }
    }
}

// The half width stays 1 and the half height shrinks to 480/640 = 0.75. The plane is then 1.5 high
// over 480 rows, the same step as 2/640 across, so pixels stay square.
TEST_F(CameraTest, WideFrameAspect) {
    scene.width = 640;
    scene.height = 480;
    look_along_x();
    EXPECT_FLOAT_EQ(cam().aspect, 4.0f / 3);
    expect_vec(cam().corner, {1, 1, 0.75f});
    EXPECT_FLOAT_EQ(cam().step_y, 1.5f / 480);
}

TEST_F(CameraTest, OrbitByZeroKeepsPosition) {
    cam().pos = {3, 4, 5};
    cam().lookat = {0, 0, 0};
    cam().up = {0, 1, 0};
    camera_update(cam());
    camera_orbit(0, 0);
    expect_vec(cam().pos, {3, 4, 5});
}

TEST_F(CameraTest, OrbitKeepsDistanceToLookat) {
    cam().pos = {0, 0, -10};
    cam().lookat = {0, 0, 0};
    cam().up = {0, 1, 0};
    camera_update(cam());
    camera_orbit(15, -7);
    // The target is the origin, so the length of pos is the distance to it. The check on x proves
    // that the camera moved at all; an orbit that did nothing would pass the first check.
    EXPECT_NEAR(length(cam().pos), 10.0f, 1e-4f);
    EXPECT_GT(std::fabs(cam().pos.x), 1.0f);
}

TEST_F(CameraTest, FollowMovesLookatOneUnitAhead) {
    look_along_x();
    // Only pos changes here. The old target at x = 10 has to give way to pos plus the unit view
    // direction, (2,0,0) + (1,0,0).
    cam().pos = {2, 0, 0};
    camera_follow(cam());
    expect_vec(cam().lookat, {3, 0, 0});
    expect_vec(cam().lookV, {1, 0, 0});
}

// Two spheres spanning lo .. hi: the camera stands out from the bounds' centre, so a
// model centred at the origin is seen as it always was and one far away as near.
TEST_F(CameraTest, DefaultCameraFromBounds) {
    const struct {
        Vec3 lo, hi, lookat, pos;
    } cases[] = {
        {{-1, -2, -3}, {4, 5, 6}, {1.5f, 1.5f, 1.5f}, {4.75f, 6.05f, -4.35f}},
        {{-2, -2, -2}, {2, 2, 2}, {0, 0, 0}, {2.6f, 2.6f, -2.6f}},  // at the origin: (max.x, max.y, min.z) x 1.3
        {{99, 99, 99}, {101, 101, 101}, {100, 100, 100}, {101.3f, 101.3f, 98.7f}},
    };
    for (const auto& c : cases) {
        reset_scene();
        for (Vec3 at : {c.lo + Vec3{1, 1, 1}, c.hi - Vec3{1, 1, 1}}) {
            auto* ball = new Sphere();
            ball->pos = at;
            ball->radius = 1;
            ball->update();
            add_primitive(ball);
        }
        finish_scene();
        default_camera(scene);
        expect_vec(cam().lookat, c.lookat);
        expect_vec(cam().pos, c.pos);
        expect_vec(cam().up, {0, 0, -1});
        EXPECT_EQ(debug_level, 1);  // the load driver sets it to 4 afterwards
    }
}

// fit frames the bounds: the camera looks at their centre along its view, from where the
// bounding sphere just fits the narrower side of the view, up as asked.
TEST_F(CameraTest, FitFramesTheBoundsWhereverTheyAre) {
    const struct {
        Vec3 centre;
        float radius;
        int width, height;
        Vec3 up, view;
    } cases[] = {
        {{0, 0, 0}, 1, 64, 64, {0, 1, 0}, {0, 0, 1}},
        {{100, 100, 100}, 1, 64, 48, {0, 1, 0}, {1, -1, 1}},  // off the origin, a wide frame
        {{1e4f, -3e4f, 2e4f}, 500, 48, 64, {0, 0, 1}, {0, 1, 0}},  // far away, large, z up, a tall frame
        {{0, 0, 0}, 1, 64, 64, {0, 1, 0}, {0, -1, 0}},  // looking along up: another view
    };
    for (const auto& c : cases) {
        reset_scene();
        auto* ball = new Sphere();
        ball->pos = c.centre;
        ball->radius = c.radius;
        ball->update();
        add_primitive(ball);
        scene.width = c.width;
        scene.height = c.height;
        finish_scene();
        cam().pos = c.centre - c.view * 7;
        cam().lookat = c.centre;
        camera_update(cam());
        camera_fit(scene, c.up);
        const float r = c.radius * std::sqrt(3.0f);  // the box's bounding sphere
        const float d = std::sqrt(dist2(cam().pos, c.centre));
        expect_vec(cam().lookat, c.centre);
        expect_vec(cam().up, c.up);
        if (std::fabs(dot(normalized(c.view), c.up)) < 0.9f) {
            EXPECT_NEAR(dot(cam().lookV, normalized(c.view)), 1, 1e-5f);
        } else {
            EXPECT_NEAR(dot(cam().lookV, c.up), 0, 1e-5f);
        }
        // The sphere's angular radius is the narrower half-angle of the view.
        const float narrow = std::atan(std::min(1.0f, static_cast<float>(c.height) / c.width));
        EXPECT_NEAR(std::asin(r / d), narrow, 1e-4f);
    }
}

// A flat model (a sign in the x = 2 plane, a floor under up) seen along its plane would
// show nothing: fit turns to face it.
TEST_F(CameraTest, FitFacesAFlatModelSeenAlongItsPlane) {
    const struct {
        Vec3 a, b, c;
        Vec3 view;
        Vec3 expected;
    } cases[] = {
        {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {0, 0, 1}, {1, 0, 0}},
        {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {-0.1f, -0.3f, 1}, {-1, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -0.7071f, 0.7071f}},  // under up +y: down from 45 degrees
    };
    for (const auto& c : cases) {
        reset_scene();
        auto* t = new Triangle();
        t->set_vertices(c.a, c.b, c.c);
        add_primitive(t);
        finish_scene();
        cam().pos = Vec3{1, 1, 1} - c.view * 5;
        cam().lookat = {1, 1, 1};
        camera_update(cam());
        camera_fit(scene, {0, 1, 0});
        expect_vec(cam().lookV, normalized(c.expected));
    }
}

TEST_F(CameraTest, DefaultCameraWithoutBoundedObjectsStaysFinite) {
    finish_scene();
    default_camera(scene);
    EXPECT_TRUE(std::isfinite(cam().pos.x) && std::isfinite(cam().pos.y) && std::isfinite(cam().pos.z));
    // With pos equal to lookat there would be no view direction to normalise.
    EXPECT_FALSE(cam().pos == cam().lookat);
}

}  // namespace

namespace {

TEST(SceneBounds, UnitBoxWhenNothingIsBounded) {
    reset_scene();
    finish_scene();  // no primitives: the accelerator keeps the empty box
    Vec3 lo, hi;
    scene_bounds(scene, lo, hi);
    EXPECT_EQ(lo, (Vec3{-1, -1, -1}));
    EXPECT_EQ(hi, (Vec3{1, 1, 1}));
    EXPECT_FLOAT_EQ(scene_diagonal(scene), std::sqrt(12.0f));
}

// The bounds are those of the latest build: a rebuild after the objects went drops the
// box of the earlier ones.
TEST(SceneBounds, FollowTheLatestBuild) {
    sphere_scene(8, {3, 4, 5}, 1);
    Vec3 lo, hi;
    scene_bounds(scene, lo, hi);
    // The sphere's box is its centre plus and minus the radius of 1.
    EXPECT_EQ(lo, (Vec3{2, 3, 4}));
    EXPECT_EQ(hi, (Vec3{4, 5, 6}));
    EXPECT_FLOAT_EQ(scene_diagonal(scene), std::sqrt(12.0f));

    // The objects are deleted and the list emptied before the rebuild, which would otherwise walk
    // released objects.
    for (PrimitiveBase* p : scene.primitives) delete p;
    scene.primitives.clear();
    rebuild_accelerator();
    scene_bounds(scene, lo, hi);
    EXPECT_EQ(lo, (Vec3{-1, -1, -1}));
    EXPECT_EQ(hi, (Vec3{1, 1, 1}));
}

}  // namespace
