// set_background: the sky every ray that leaves the scene sees.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/scene.h"
#include "engines/render_engine.h"
#include "frontend/commands.h"
#include "geometry/sphere.h"
#include "shading/background_shaders.h"
#include "shading/material_shaders.h"
#include "shading/trace.h"
#include "shading/shading_fixture.h"
#include "support/log_capture.h"

namespace {

// A mirror ball at the origin, seen by a 16 x 16 camera at (0, 0, -10): its centre pixel
// shows the reflected sky behind the camera, its corners the sky itself.
class BackgroundCommand : public ShadingScene {
protected:
    void SetUp() override {
        ShadingScene::SetUp();
        auto* ball = new Sphere();
        ball->radius = 2;
        ball->shader = reflection;
        ball->update();
        add_primitive(ball);
        finish_scene();
        debug_level = 3;
    }

    static void run(const std::string& line) {
        std::string buf = line;
        run_command(buf.data());
    }
    static const uint8_t* pixel(int x, int y) { return &scene.frame_image[(y * scene.width + x) * 3]; }
    // The mountains colour of a direction, as bytes.
    static void expect_sky(const uint8_t* p, Vec3 dir) {
        ShadeRecord rec;
        rec.dir = dir;
        Color sky;
        mountains(rec, sky);
        put_pixel(15, 15, sky);  // clamped and truncated as a pixel is
        const uint8_t* want = pixel(15, 15);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], want[i], 1) << i;
    }
};

TEST_F(BackgroundCommand, MountainsColoursPrimaryAndReflectedRays) {
    run("set_background mountains");
    EXPECT_EQ(scene.background->shader, mountains);
    current_engine->render(scene);

    const ShadeRecord sky = stored_record(0);
    ASSERT_EQ(sky.prim, scene.background);
    expect_sky(pixel(0, 0), sky.dir);

    const ShadeRecord ball = stored_record(8 * 16 + 8);
    ASSERT_NE(ball.prim, scene.background);
    const Vec3 mirrored = ball.dir - ball.normal * (2 * dot(ball.dir, ball.normal));
    expect_sky(pixel(8, 8), mirrored);
    EXPECT_NE(pixel(8, 8)[0], pixel(0, 0)[0]);  // a different part of the sky
}

TEST_F(BackgroundCommand, UnknownNamesAreRefusedAndHelpListsTheNames) {
    LogCapture capture;
    const ShaderFn before = scene.background->shader;
    run("set_background Nosuch");
    run("set_background");
    EXPECT_EQ(scene.background->shader, before);
    EXPECT_EQ(capture.log(), "set_background: no shader named 'Nosuch'; the sky stays as it is\n");

    capture.clear();
    run("set_background ?");
    const std::string help = capture.log();
    EXPECT_EQ(help.rfind("usage: set_background <shader name>", 0), 0u);
    for (const char* name : {"back_black", "gradiant", "purple_gradiant", "mountains", "general", "glossy"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

    capture.clear();
    run("set_background  Gradiant");  // a name after more blanks, in any case; echoed when taken
    EXPECT_EQ(scene.background->shader, gradiant);
    EXPECT_EQ(capture.log(), "Gradiant\n");
}

}  // namespace
