// The procedural, diagnostic, filter and background shaders.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/light.h"
#include "geometry/sphere.h"
#include "shading/background_shaders.h"
#include "shading/diagnostic_shaders.h"
#include "shading/filter_shaders.h"
#include "shading/material_shaders.h"
#include "shading/procedural_shaders.h"
#include "shading/trace.h"
#include "shading_fixture.h"

namespace {

using ShadingSurfaces = ShadingScene;

// The expected colours peak at blue for 5, green for 50 and red for 500, and are black at 0 and
// from 1000 on. At 27.5 green is 255 x 27.5 / 50 = 140.25 and blue 255 x (50 - 27.5) / 45 = 127.5.
TEST_F(ShadingSurfaces, DistanceRamp) {
    struct Case {
        float d;
        Color expected;
    } cases[] = {
        {5, {0, 0, 255}},       {50, {0, 255, 0}},       {500, {255, 0, 0}},
        {27.5f, {0, 140.25f, 127.5f}}, {2.5f, {0, 0, 127.5f}}, {750, {127.5f, 0, 0}},
        {0, {0, 0, 0}},         {1000, {0, 0, 0}},       {2000, {0, 0, 0}},
    };
    // With the camera at the origin, a hit at x = d lies exactly d away from it.
    scene.camera->pos = {};
    for (const Case& c : cases) {
        ShadeRecord rec;
        rec.hit_point = {c.d, 0, 0};
        Color out = kUntouched;
        distance(rec, out);
        SCOPED_TRACE(c.d);
        expect_color(out, c.expected.r, c.expected.g, c.expected.b);
    }
}

TEST_F(ShadingSurfaces, CheckerSquaresAndDepth) {
    struct Case {
        Vec3 hit;
        float square;
    } cases[] = {
        {{0.5f, 0, -0.5f}, 255},   // dx -0.5, dz 0.5: floors -1 and 0, odd
        {{-0.5f, 0, -0.5f}, 1},    // floors 0 and 0
        {{1.5f, 0, 0.5f}, 255},    // floors -2 and -1
        {{-1.5f, 0, -0.5f}, 255},  // floors 1 and 0
        {{-1.5f, 0, -1.5f}, 1},    // floors 1 and 1
    };
    FlatSurface floor({0, 1, 0});
    // An odd sum of the two floors gives 255, an even one 1. The offsets are the hit coordinates
    // negated: x = 1.5, z = 0.5 gives -1.5 and -0.5, floors -2 and -1, sum -3, odd.
    for (const Case& c : cases) {
        ShadeRecord rec;
        rec.prim = &floor;
        rec.hit_point = c.hit;
        Color out;
        checker(rec, out);
        expect_color(out, c.square, c.square, c.square, 0);
        // checker leaves the record one level deeper than it found it, while wire, below, takes a
        // depth of 1 back to 0.
        EXPECT_EQ(rec.depth, 1);
    }

    ShadeRecord rec;
    rec.prim = &floor;
    rec.depth = 1;
    Color out;
    wire(rec, out);
    EXPECT_EQ(rec.depth, 0);
}

// The checker floor mirrors what stands above it: a red ball along the mirror ray, the
// sky (blue upward, black for any other direction) where the mirror ray meets nothing.
TEST_F(ShadingSurfaces, CheckerMirrorsTheBallAndTheSkyAboveIt) {
    auto* ball = new Sphere();
    ball->pos = {3, 3, 0};
    ball->radius = 1;
    ball->shader = [](ShadeRecord&, Color& out) { out = {255, 0, 0}; };
    ball->update();
    add_primitive(ball);
    finish_scene();
    scene.background->shader = [](ShadeRecord& rec, Color& out) { out = rec.dir.y > 0 ? Color{0, 0, 255} : Color{}; };
    FlatSurface floor({0, 1, 0});
    floor.reflect = 0.5f;
    struct Case {
        Vec3 dir;
        Color expected;  // half the dark square (1) and half the mirrored colour
    } cases[] = {
        {{1, -1, 0}, {128, 0.5f, 0.5f}},   // mirrored to (1, 1, 0): the ball
        {{-1, -1, 0}, {0.5f, 0.5f, 128}},  // mirrored to (-1, 1, 0): the sky
    };
    for (const Case& c : cases) {
        ShadeRecord rec;
        rec.prim = &floor;
        rec.dir = normalized(c.dir);
        Color out;
        checker(rec, out);
        expect_color(out, c.expected.r, c.expected.g, c.expected.b);
    }
}

TEST_F(ShadingSurfaces, MountainsSkyAndSkyline) {
    struct Case {
        Vec3 dir;
        Color expected;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 255}},          // sky: 1 - 0.2 x 0.973 above the skyline
        {{0, 2, 0}, {0, 0, 255}},          // normalised first
        {{1, 0, 0}, {57.75f, 38.5f, 0}},   // g = 20 reads entry 0 on both sides
        {{-1, 0, 0}, {57.75f, 38.5f, 0}},  // g = 0: entry 0
    };
    for (const Case& c : cases) {
        ShadeRecord rec;
        rec.dir = c.dir;
        Color out;
        mountains(rec, out);
        expect_color(out, c.expected.r, c.expected.g, c.expected.b);
    }

    // Non-finite directions have no place on the skyline: they still give black pixels.
    const float nan = std::nanf("");
    const Vec3 degenerate[] = {{nan, 0, 0}, {0, nan, 0}, {INFINITY, 0, 0}};
    for (Vec3 d : degenerate) {
        ShadeRecord rec;
        rec.dir = d;
        Color out;
        mountains(rec, out);
        // Only the stored bytes are checked, not the colour itself: put_pixel turns a NaN channel
        // into 0.
        put_pixel(0, 0, out);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.frame_image[i], 0);
    }
}

// Traced as an object's own shader, the filter shows the grey of what lies behind it.
TEST_F(ShadingSurfaces, BwfilterOnItsOwnShowsTheGreyBehindIt) {
    PrimitiveBase* lamp = make_light(kPointLight);
    lamp->pos = {0, 0, -10};
    lamp->ambient = lamp->diffuse = {255, 255, 255};
    add_light(scene, lamp);
    auto* ball = new Sphere();
    ball->radius = 2;
    ball->ambient = ball->diffuse = {100, 100, 100};
    ball->reflect = 0.5f;
    ball->update();
    add_primitive(ball);
    finish_scene();
    scene.background->shader = [](ShadeRecord&, Color& out) { out = {240, 60, 0}; };

    const struct {
        ShaderFn shader;
        bool grey;  // else lit grey, with the red sky mirrored in it
    } cases[] = {{bwfilter, true}, {general, false}};
    for (const auto& c : cases) {
        ball->shader = c.shader;
        trace_pixel(8, 8);
        const ShadeRecord rec = stored_record(8 * 16 + 8);
        EXPECT_EQ(rec.prim, ball);
        EXPECT_EQ(rec.tag, ball->objnum);
        const uint8_t* p = &scene.frame_image[(8 * 16 + 8) * 3];
        if (c.grey) {
            EXPECT_EQ(p[0], 100);
            EXPECT_EQ(p[1], 100);
            EXPECT_EQ(p[2], 100);
        } else {
            EXPECT_GT(p[0], p[2] + 50);
        }
    }
}

}  // namespace
