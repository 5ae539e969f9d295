#include "post/reprojection.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "core/camera.h"
#include "core/frame_step.h"
#include "engines/normal_engine.h"
#include "engines/render_engine.h"
#include "geometry/sphere.h"
#include "post_fixture.h"

namespace fs = std::filesystem;

namespace {

// A 32 x 32 view from the origin along +z onto a sphere of radius 4 at (0, 0, 10): the
// sphere fills the middle, the background the rest.
class Reprojection : public PostFrame {
protected:
    void SetUp() override { sphere = sphere_scene(32, {0, 0, 10}, 4); }
    // Each pixel's colour names the pixel it was rendered at.
    void code_pixels(int salt) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) set(x, y, {x * 4 + salt, y * 4 + salt, 77});
    }
    int sphere_pixels() const {
        int n = 0;
        for (const PixelRest& r : scene.pixel_records.rest) n += r.prim == sphere;
        return n;
    }
    // Every pixel is black or carries the code of itself or a neighbour; returns how many
    // are not black.
    int check_redrawn(int salt) {
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                Rgb c = at(x, y);
                if (c == Rgb{0, 0, 0}) continue;
                ++drawn;
                EXPECT_EQ(c[2], 77);
                EXPECT_LE(std::abs((c[0] - salt) / 4 - x), 1) << x << "," << y;
                EXPECT_LE(std::abs((c[1] - salt) / 4 - y), 1) << x << "," << y;
                EXPECT_EQ((c[0] - salt) % 4, 0);
            }
        return drawn;
    }
    Sphere* sphere = nullptr;
};

TEST_F(Reprojection, ReprojRedrawsTheFrozenFrameWhereItWas) {
    // A normal frame first, so that the pixel records hold the sphere before the engine stops
    // rendering.
    frame_step();
    run("engine null");
    code_pixels(0);
    run("add_post reproj");
    frame_step();  // the snapshot: the frame shows unchanged
    EXPECT_EQ(at(0, 0), (Rgb{0, 0, 77}));
    frame_step();
    EXPECT_EQ(at(0, 0), (Rgb{0, 0, 0}));  // background becomes black
    const int drawn = check_redrawn(0);
    // Up to a tenth of the sphere's pixels may be left undrawn: 200 of them need at least 180.
    EXPECT_GE(drawn, sphere_pixels() * 9 / 10);
    const std::vector<uint8_t> redrawn = scene.frame_image;
    frame_step();
    EXPECT_EQ(scene.frame_image, redrawn);
}

// Under a still camera, every object pixel of a shipped scene lands on itself: reproj
// redraws the frame, with black only where the background was.
TEST_F(Reprojection, StillCameraRedrawsTheShowcaseOnEveryObjectPixel) {
    ASSERT_TRUE(load_scene(ORVEX_SOURCE_DIR "/scenes/showcase.orx"));
    run("set_scene width 160");
    run("set_scene height 120");
    run("engine null");
    frame_index = 0;
    NormalEngine().render(scene);
    const std::vector<uint8_t> frame = scene.frame_image;
    run("add_post reproj");
    run_post_chain();  // the snapshot
    run_post_chain();
    int object_pixels = 0, moved = 0;
    for (size_t i = 0; i < scene.pixel_records.size(); ++i) {
        if (scene.pixel_records.rest[i].prim == scene.background) continue;
        ++object_pixels;
        moved += std::memcmp(&scene.frame_image[i * 3], &frame[i * 3], 3) != 0;
    }
    EXPECT_GT(object_pixels, 160 * 120 / 2);
    EXPECT_EQ(moved, 0);
}

TEST_F(Reprojection, EachReprojKeepsItsOwnSnapshot) {
    frame_step();
    run("engine null");
    code_pixels(0);
    run("add_post reproj");
    run("add_post blur 1");  // changes the frame after reproj, not what reproj redraws
    frame_step();
    frame_step();
    const std::vector<uint8_t> second = scene.frame_image;
    frame_step();
    // If reproj took its input afresh each frame, the blur after it would soften the picture
    // further every time.
    EXPECT_EQ(scene.frame_image, second);

    run("remove_post 0");
    run("remove_post 1");
    // The new salt shows up a snapshot left over from the removed reproj, since its codes fail the
    // remainder check.
    code_pixels(2);
    run("add_post reproj");
    frame_step();
    frame_step();
    EXPECT_GE(check_redrawn(2), sphere_pixels() * 9 / 10);
}

TEST_F(Reprojection, ReprojBlurTurnsTheCameraEveryFrame) {
    run("add_post reproj_blur");
    const Camera& camera = *scene.camera;
    const float distance = std::sqrt(dist2(camera.pos, camera.lookat));
    Vec3 before = camera.pos;
    for (int frame = 0; frame < 3; ++frame) {
        frame_step();
        EXPECT_FALSE(camera.pos == before) << "frame " << frame;
        // The camera moves but keeps its distance from the point it looks at, within a thousandth.
        EXPECT_NEAR(std::sqrt(dist2(camera.pos, camera.lookat)), distance, 1e-3f * distance);
        before = camera.pos;
    }
}

TEST_F(Reprojection, ProjectionSkipsPointsItCannotPlace) {
    const Camera& c = *scene.camera;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec3 d;
        bool placed;
        int x, y;
    };
    // Seen through pixel position (x, y): the point lands on the nearest pixel.
    const auto through = [&](float x, float y) { return primary_direction(c, x, y) * 10; };
    const Case cases[] = {
        {c.corner * 10, true, 0, 0},   {c.lookV * 10, true, 16, 16}, {{1, 0, 0}, false, 0, 0},
        {{nan, 0, 1}, false, 0, 0},    {{100, 0, 1}, false, 0, 0},   {{0, -1e30f, 1e-30f}, false, 0, 0},
        {through(3.49f, 4.51f), true, 3, 5},
        {through(-0.3f, 5), true, 0, 5},     // left of column 0's position, nearest to it
        {through(5, -0.4f), true, 5, 0},
        {through(-0.7f, 5), false, 0, 0},    // nearest to column -1
        {through(31.4f, 31.4f), true, 31, 31},
        {through(31.6f, 3), false, 0, 0},    // nearest to column 32, past the frame
    };
    for (const Case& k : cases) {
        int x = -1, y = -1;
        EXPECT_EQ(project_to_pixel(c, c.lookV, k.d, x, y), k.placed) << k.d.x << " " << k.d.y << " " << k.d.z;
        if (k.placed) {
            EXPECT_EQ(x, k.x);
            EXPECT_EQ(y, k.y);
        }
    }
}

// Frame-sized memory follows the frame size and a new scene; slots survive both.
TEST_F(Reprojection, FrameSizeChangesAndLoadsRestartFrameSizedInstances) {
    for (const char* line : {"add_post reproj", "add_post reproj_blur", "add_post blend", "add_post blur 2"}) run(line);
    frame_step();
    // A second frame at the same size uses what the instances kept from the first, before the size
    // changes under them.
    frame_step();
    run("set_scene width 20");
    frame_step();
    frame_step();
    run("set_scene height 45");
    frame_step();
    run("engine null");
    frame_step();
    const fs::path file = fs::temp_directory_path() / ("orvex_post_" + std::to_string(getpid()) + ".orx");
    // The loaded scene is 13 x 7, smaller than the frame before it in both directions, so memory
    // kept at the old size would not fit.
    std::ofstream(file) << "obj_start\nobj_type camera\npos 0 1 -6\nlook 0 0 0\nup_vector 0 1 0\nwidth 13\n"
                           "height 7\nobj_end\nobj_start\nobj_type sphere\npos 0 0 0\nradius 1\nobj_end\n";
    ASSERT_TRUE(load_scene(file.string().c_str()));
    fs::remove(file);
    EXPECT_EQ(occupied_slots(), 4);
    frame_step();
    run("engine normal");
    frame_step();
    frame_step();
    EXPECT_EQ(scene.frame_image.size(), 13u * 7u * 3u);
}

}  // namespace
