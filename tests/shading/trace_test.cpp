/*
 * Checks how primary rays become pixels and stored records, and how shadow and recursive rays end.
 * The tests work on the global scene, which the fixture rebuilds as an empty 16 x 16 frame before
 * each test; those that need objects or another size set it up again and call finish_scene before
 * tracing. Results are read back from scene.frame_image and stored_record, and the span test also
 * compares the state of the random stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/random.h"
#include "geometry/light.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"
#include "geometry/stack_bvh.h"
#include "shading/background_shaders.h"
#include "shading/filter_shaders.h"
#include "shading/material_shaders.h"
#include "shading/procedural_shaders.h"
#include "shading/shader_registry.h"
#include "shading/trace.h"
#include "shading_fixture.h"

namespace {

using ShadingTrace = ShadingScene;

// Rows are stored one after another, three bytes to a pixel. Nothing is checked here, so x and y
// must lie inside the frame: in a 16-wide frame (16, 0) would read pixel (0, 1).
const uint8_t* pixel(int x, int y) { return &scene.frame_image[(y * scene.width + x) * 3]; }

TEST_F(ShadingTrace, PutPixelClampsInPlaceAndIgnoresPositionsOutsideTheFrame) {
    Color c{300, -5, 12.9f};
    put_pixel(2, 3, c);
    EXPECT_EQ(pixel(2, 3)[0], 255);
    EXPECT_EQ(pixel(2, 3)[1], 0);
    EXPECT_EQ(pixel(2, 3)[2], 12);
    // The clamp changes the caller's colour but does not round it: 12.9 stays in the Color, while
    // its byte is cut to 12.
    expect_color(c, 255, 0, 12.9f, 0);

    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so these
    // channels need their limits before the conversion. NaN counts as 0 here.
    Color nan{std::nanf(""), 1000, -std::numeric_limits<float>::infinity()};
    put_pixel(15, 15, nan);
    EXPECT_EQ(pixel(15, 15)[0], 0);
    EXPECT_EQ(pixel(15, 15)[1], 255);
    EXPECT_EQ(pixel(15, 15)[2], 0);

    // A frame full of 42 shows up any stray write. Both axes need their own check: (16, 0) has the
    // in-range index 16 and would otherwise paint the start of row 1.
    std::fill(scene.frame_image.begin(), scene.frame_image.end(), 42);
    const int outside[][2] = {{16, 0}, {0, 16}, {-1, 0}, {0, -1}};
    for (auto& p : outside) {
        Color big{300, 300, 300};
        put_pixel(p[0], p[1], big);
        EXPECT_EQ(big.r, 300) << p[0] << "," << p[1];  // not even clamped
    }
    for (uint8_t byte : scene.frame_image) ASSERT_EQ(byte, 42);
}

TEST_F(ShadingTrace, MissStoresTheBackgroundRecordAndColour) {
    make_scene(512, 512);
    scene.background->shader = gradiant;
    trace_pixel(300, 300);

    EXPECT_EQ(pixel(300, 300)[0], 200);
    EXPECT_EQ(pixel(300, 300)[2], 200);
    const ShadeRecord rec = stored_record(300 * 512 + 300);
    // The expected direction comes from the same two calls with the same pixel position, so it can
    // be compared exactly.
    Ray primary;
    prepare_ray(primary, primary_direction(*scene.camera, 300, 300));
    EXPECT_EQ(rec.prim, scene.background);
    EXPECT_EQ(rec.tag, scene.background->objnum);
    EXPECT_EQ(rec.screen, (Vec3{300, 300, 0}));
    EXPECT_EQ(rec.dir, primary.dir);
    EXPECT_EQ(rec.hit_point, Vec3{});
    // The camera stands at z = -10, so a zero origin shows that a miss keeps the default here and
    // not the ray's start.
    EXPECT_EQ(rec.origin, Vec3{});
    EXPECT_EQ(rec.normal, Vec3{});
    EXPECT_EQ(rec.depth, 0);
}

TEST_F(ShadingTrace, FractionalPositionsTruncateTowardZero) {
    make_scene(8, 4);
    // Truncation and flooring differ just below zero: -0.4 becomes 0 and lands in the frame, where
    // flooring would give -1. In this 8-wide frame (3.7, 2.2) falls in slot 2 x 8 + 3 = 19. NaN
    // and 1e20 fit no int, so they must be turned away without relying on a cast.
    struct Case {
        float x, y;
        int slot;  // -1: nothing stored
    } cases[] = {
        {3.7f, 2.2f, 2 * 8 + 3}, {-0.4f, 0, 0},  {7.99f, 3.5f, 3 * 8 + 7},
        {-1, 0, -1},             {8, 0, -1},     {0, 4, -1},
        {std::nanf(""), 0, -1},  {1e20f, 0, -1}, {0, -1e20f, -1},
    };
    for (const Case& c : cases) {
        // Resetting the tags keeps a slot filled by an earlier case from passing as one written by
        // this case.
        std::fill(scene.pixel_records.tags.begin(), scene.pixel_records.tags.end(), UNTRACED);
        trace_pixel(c.x, c.y);
        for (int i = 0; i < 8 * 4; ++i) {
            const ShadeRecord r = stored_record(i);
            if (i == c.slot) {
                // The record of the ray through (x, y), in the slot of the pixel it falls in.
                Ray primary;
                // The ray keeps the fraction although the slot and the stored screen position are
                // whole numbers.
                prepare_ray(primary, primary_direction(*scene.camera, c.x, c.y));
                EXPECT_EQ(r.tag, scene.background->objnum) << c.x << "," << c.y;
                EXPECT_EQ(r.dir, primary.dir) << c.x << "," << c.y;
                EXPECT_EQ(r.screen, (Vec3{float(i % 8), float(i / 8), 0}));
            } else {
                EXPECT_EQ(r.tag, UNTRACED) << c.x << "," << c.y << " slot " << i;
            }
        }
    }
}

// Compares without tolerance, because tracing in packets must not change a result even in its last
// bits.
void expect_same_record(const ShadeRecord& a, const ShadeRecord& b, size_t slot) {
    EXPECT_EQ(a.prim, b.prim) << "slot " << slot;
    EXPECT_EQ(a.tag, b.tag) << "slot " << slot;
    EXPECT_EQ(a.screen, b.screen) << "slot " << slot;
    EXPECT_EQ(a.origin, b.origin) << "slot " << slot;
    EXPECT_EQ(a.hit_point, b.hit_point) << "slot " << slot;
    EXPECT_EQ(a.dir, b.dir) << "slot " << slot;
    EXPECT_EQ(a.normal, b.normal) << "slot " << slot;
    EXPECT_EQ(a.depth, b.depth) << "slot " << slot;
}

// trace_pixels and trace_row_pair give every pixel and record of a span what trace_pixel
// gives it, each row drawing the same random numbers in the same order from its own stream
// (soft shadows of a sphere light): spans of whole and partial packets, spans reaching
// outside the frame, rows outside it and pairs with one row outside it.
TEST_F(ShadingTrace, PixelSpansAreTracedAsPixelByPixel) {
    reset_scene();
    // 13 is prime, so a full row never splits evenly into packets of 2, 4 or 8 rays and leaves a
    // partial one.
    scene.width = 13;
    scene.height = 5;
    for (int i = 0; i < 3; ++i) {
        auto* ball = new Sphere();
        ball->pos = {i * 1.5f - 1.5f, 0, 2};
        ball->radius = 1.2f;
        ball->diffuse = ball->ambient = ball->specular = {200, 120, 60};
        ball->reflect = 0.5f;
        ball->shader = shader_lookup("general");
        ball->update();
        add_primitive(ball);
    }
    for (int i = 0; i < 8; ++i) {
        auto* t = new Triangle();
        const float x = i * 0.6f - 2.4f;
        t->set_vertices({x, -3, 1}, {x + 0.6f, -3, 1}, {x + 0.3f, 2, 3});
        t->diffuse = t->ambient = {90, 200, 90};
        t->shader = shader_lookup("general");
        add_primitive(t);
    }
    // Sampling this light draws random numbers, so shading pixels of a row in another order would
    // change both their shadows and the stream.
    PrimitiveBase* light = make_light(kSphereLight);
    light->pos = {0, 6, -4};
    light->radius = 1;
    light->diffuse = light->specular = {255, 255, 255};
    add_light(scene, light);
    scene.camera->pos = {0, 0, -3};
    scene.camera->lookat = {0, 0, 2};
    scene.camera->up = {0, 1, 0};
    finish_scene();

    // Spans that start at -2 or 9 hang over a side: x = -2 with 6 pixels leaves 0 to 3 inside, x =
    // 9 with 7 leaves 9 to 12. The pairs at y = 4 and y = -1 have just one row inside, and a count
    // of 0 must trace nothing.
    struct Span {
        int x, y, count, rows;
    } spans[] = {{0, 2, 13, 1}, {-2, 3, 6, 1},  {9, 2, 7, 1},  {3, 3, 1, 1},  {0, 0, 13, 1},
                 {5, 4, 0, 1},  {0, -1, 13, 1}, {0, 5, 13, 1}, {0, 1, 13, 2}, {-2, 3, 6, 2},
                 {9, 0, 7, 2},  {3, 2, 2, 2},   {0, 4, 13, 2}, {0, -1, 13, 2}, {5, 1, 0, 2}};
    int shown = 0;  // slots that show a primitive, not the sky
    for (const Span& span : spans) {
        SCOPED_TRACE(testing::Message() << span.x << "," << span.y << " x " << span.count << " x " << span.rows);
        std::fill(scene.pixel_records.tags.begin(), scene.pixel_records.tags.end(), UNTRACED);
        std::fill(scene.frame_image.begin(), scene.frame_image.end(), 0);
        RandState after[2];
        // The reference run: each row starts from its own stream, and the state it ends in is kept
        // for the comparison below.
        for (int row = 0; row < span.rows; ++row) {
            set_rand15_state(stream_state(3, row));
            for (int i = 0; i < span.count; ++i) trace_pixel(span.x + i, span.y + row);
            after[row] = rand15_state();
        }
        const std::vector<uint8_t> one_by_one = scene.frame_image;
        std::vector<ShadeRecord> records(scene.pixel_records.size());
        for (size_t slot = 0; slot < records.size(); ++slot) records[slot] = stored_record(slot);

        // Wiped again, so that pixels and tags of the reference run cannot stand in for ones the
        // span call failed to write.
        std::fill(scene.pixel_records.tags.begin(), scene.pixel_records.tags.end(), UNTRACED);
        std::fill(scene.frame_image.begin(), scene.frame_image.end(), 0);
        RandState streams[2] = {stream_state(3, 0), stream_state(3, 1)};
        if (span.rows == 1) {
            set_rand15_state(streams[0]);
            trace_pixels(span.x, span.y, span.count);
            streams[0] = rand15_state();
        } else {
            trace_row_pair(span.x, span.y, span.count, streams);
        }
        // Equal pixels alone would not show a surplus draw after the last one used; the end state
        // does.
        for (int row = 0; row < span.rows; ++row) EXPECT_EQ(streams[row], after[row]) << "row " << row;
        EXPECT_EQ(scene.frame_image, one_by_one);
        for (size_t slot = 0; slot < records.size(); ++slot) {
            expect_same_record(stored_record(slot), records[slot], slot);
            // The tag is tested first because only tags are reset between spans, and an untraced
            // slot may still hold the primitive of an earlier span.
            shown += records[slot].tag != UNTRACED && records[slot].prim != scene.background;
        }
    }
    // Guards against a scene in which the spans meet nothing but sky, where the comparisons would
    // prove little.
    EXPECT_GT(shown, 8);
}

TEST_F(ShadingTrace, OcclusionNeedsAHitStrictlyNearerThanTheDistance) {
    reset_scene();
    auto* ball = new Sphere();
    ball->pos = {0, 0, 10};
    ball->radius = 1;
    ball->update();
    add_primitive(ball);
    finish_scene();

    Ray ray;
    prepare_ray(ray, {0, 0, 3});
    HitRecord hit;
    ASSERT_TRUE(scene.accelerator->closest_hit(ray, hit));
    // A distance equal to the hit does not count as blocked, and the next float above it does,
    // which pins the comparison down to one step.
    EXPECT_FALSE(is_occluded({}, {0, 0, 3}, hit.t));
    EXPECT_TRUE(is_occluded({}, {0, 0, 3}, std::nextafter(hit.t, 1e9f)));
    EXPECT_FALSE(is_occluded({}, {0, 1, 0}, 1e30f));
}

// Every shader that recurses stops past max_recurs, logging once and leaving the colour.
TEST_F(ShadingTrace, RecursiveShadersStopPastMaxRecurs) {
    const ShaderFn recursive[] = {reflection, glossy,   refraction, transparency, wave,       checker,
                                  wire,       bwfilter, portalfilter, lensfilter, sinfilter};
    FlatSurface surface({0, 1, 0});
    // These must not be zero, or a shader could return early for a surface that neither reflects
    // nor transmits, before it reaches the depth check.
    surface.reflect = surface.glossy = surface.trans = 0.5f;
    surface.refract = 1.5f;
    surface.shader = paint_99;
    scene.max_recurs = 0;
    debug_level = 2;
    // Inside a string literal __FUNCTION__ is not expanded, so the log holds these very
    // characters.
    const std::string message = "}__FUNCTION__: max recurs\n";
    for (ShaderFn shader : recursive) {
        ShadeRecord rec;
        rec.prim = &surface;
        rec.depth = 1;
        rec.dir = {0, -1, 0};
        Color out = kUntouched;
        // GoogleTest allows one stdout capture at a time, so each is closed by GetCapturedStdout
        // before the next begins.
        testing::internal::CaptureStdout();
        shader(rec, out);
        const std::string log = testing::internal::GetCapturedStdout();
        expect_color(out, kUntouched.r, kUntouched.g, kUntouched.b, 0);
        // Stops here on a short log, since the unsigned subtraction below would wrap and substr
        // would throw.
        ASSERT_GE(log.size(), message.size());
        EXPECT_EQ(log.substr(log.size() - message.size()), message);
        // The first match is also the one at the end, so the message occurs once; a shader may log
        // other text before it.
        EXPECT_EQ(log.find(message), log.size() - message.size());
    }

    // The primary record itself (depth 0) is still shaded: its ray ends in the sky.
    scene.background->shader = paint_99;
    ShadeRecord rec;
    rec.prim = &surface;
    rec.dir = {0, -1, 0};
    Color out;
    testing::internal::CaptureStdout();
    transparency(rec, out);
    const std::string log = testing::internal::GetCapturedStdout();
    expect_color(out, 99, 99, 99);
    // The whole log is compared, so a max recurs message at depth 0 would fail here.
    EXPECT_EQ(log, "}trans_Color\n");
}

}  // namespace
