#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/camera.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "geometry/stack_bvh.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

class SceneLoad : public ::testing::Test {
protected:
    void SetUp() override {
        reset_scene();
        dir = fs::temp_directory_path() / ("orvex_load_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        reset_scene();
        fs::remove_all(dir);
    }
    std::string write(const std::string& name, const std::string& text) {
        std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
    fs::path dir;
};

const char kTwoSpheres[] =
    "obj_start\nobj_type sphere\npos 0 0 0\nradius 1\nobj_end\n"
    "obj_start\npos 4 0 0\nobj_end\n"
    "obj_start\nobj_type light\npos 0 5 -5\nobj_end\n"
    "obj_start\nobj_type camera\npos 0 0 -10\nlook 0 0 0\nup_vector 0 1 0\nwidth 64\nheight 32\nobj_end\n";

TEST_F(SceneLoad, ParseArgsFallsBackToTestObjThenTestOrx) {
    fs::path cwd = fs::current_path();
    fs::current_path(dir);
    char prog[] = "orvex";
    char* argv[] = {prog, nullptr};
    LogCapture capture;
    debug_level = 3;
    EXPECT_STREQ(parse_args(1, argv), "test.orx");
    EXPECT_EQ(capture.status(),
              "Warning- no scene given, trying test.obj...\nCould not load test.obj, trying test.orx...\n");
    write("test.obj", "v 0 0 0\n");
    EXPECT_STREQ(parse_args(1, argv), "test.obj");
    char scene_arg[] = "given.orx";
    char* argv2[] = {prog, scene_arg, nullptr};
    EXPECT_STREQ(parse_args(2, argv2), "given.orx");
    fs::current_path(cwd);
}

TEST_F(SceneLoad, ReadsBlocksAndTakesTheCameraSettings) {
    ASSERT_TRUE(load_scene(write("two.orx", kTwoSpheres).c_str()));
    EXPECT_EQ(scene.primitives.size(), 2u);
    EXPECT_EQ(scene.light_count, 1);
    EXPECT_EQ(scene.width, 64);
    EXPECT_EQ(scene.height, 32);
    EXPECT_EQ(scene.frame_image.size(), 64u * 32u * 3u);
    EXPECT_EQ(scene.pixel_records.size(), 64u * 32u);
    EXPECT_FLOAT_EQ(scene.accelerator->bounds_max.x, 5.0f);
}

TEST_F(SceneLoad, UnknownExtensionGetsDefaultCameraAndLight) {
    debug_level = 3;
    EXPECT_TRUE(load_scene(write("scene.OBJ", "v 0 0 0\n").c_str()));
    EXPECT_TRUE(scene.primitives.empty());
    ASSERT_NE(scene.lights[0], nullptr);
    EXPECT_FALSE(scene.camera->pos == scene.camera->lookat);
    EXPECT_EQ(debug_level, 4);
}

TEST_F(SceneLoad, SecondLoadKeepsEarlierPrimitivesAndReleasesLights) {
    std::string path = write("two.orx", kTwoSpheres);
    load_scene(path.c_str());
    PrimitiveBase* first_light = scene.lights[0];
    load_scene(path.c_str());
    EXPECT_EQ(scene.primitives.size(), 4u);
    EXPECT_EQ(scene.primitives[3]->objnum, 3);
    EXPECT_EQ(scene.light_count, 1);
    EXPECT_NE(scene.lights[0], nullptr);
    EXPECT_EQ(scene.lights[1], nullptr);
    (void)first_light;  // released; only its slot is reused
}

TEST_F(SceneLoad, ReloadOfAMissingFileKeepsTheScene) {
    load_scene(write("two.orx", kTwoSpheres).c_str());
    Camera before = *scene.camera;
    PrimitiveBase* light = scene.lights[0];
    StackBVH* bvh = scene.accelerator;
    LogCapture capture;
    debug_level = 3;
    std::string missing = (dir / "missing.orx").string();
    EXPECT_FALSE(reload_scene(missing.c_str()));
    EXPECT_EQ(capture.log(), "Error reading file: " + missing + "\n");
    EXPECT_EQ(scene.lights[0], light);
    EXPECT_EQ(scene.accelerator, bvh);
    EXPECT_EQ(scene.camera->pos, before.pos);
    EXPECT_EQ(scene.width, 64);
    EXPECT_EQ(scene.frame_image.size(), 64u * 32u * 3u);
    EXPECT_FALSE(reload_scene(dir.string().c_str()));  // a directory is not a scene
}

TEST_F(SceneLoad, ASceneThatLoadsItselfStops) {
    std::string path = (dir / "self.orx").string();
    write("self.orx", "obj_start\nobj_type sphere\nradius 1\nparse load " + path + "\nobj_end\n");
    int reopened = 0;
    static int* counter;
    counter = &reopened;
    window_reopen_hook = [] { ++*counter; };
    LogCapture capture;
    debug_level = 5;
    EXPECT_TRUE(reload_scene(path.c_str()));
    EXPECT_NE(capture.status().find("nested"), std::string::npos);
    EXPECT_GE(reopened, 1);
    EXPECT_GT(scene.primitives.size(), 1u);
}

TEST(FrameLimit, FramesBeyondItKeepTheirShape) {
    const struct {
        int32_t width, height;
        int32_t fitted_width, fitted_height;
    } cases[] = {
        {5000, 5000, 4096, 4096}, {8192, 8192, 4096, 4096}, {16384, 100, 8192, 50}, {8192, 2048, 8192, 2048},
        {1, 100000, 1, 8192},     {100000, 0, 8192, 0},     {-5, 7, 0, 7},
    };
    for (const auto& c : cases) {
        int32_t w = c.width, h = c.height;
        bool fitted = fit_frame_size(w, h);
        EXPECT_EQ(fitted, c.fitted_width != c.width || c.fitted_height != c.height);
        EXPECT_EQ(w, c.fitted_width) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.fitted_height) << c.width << "x" << c.height;
    }
}

TEST_F(SceneLoad, AFrameBeyondTheLimitIsFittedWithAWarning) {
    const int64_t saved_limit = max_frame_pixels;
    max_frame_pixels = 64 * 64;
    LogCapture capture;
    debug_level = 3;
    load_scene(write("big.orx", "obj_start\nobj_type camera\npos 0 0 -1\nlook 0 0 0\nup_vector 0 1 0\n"
                                "width 256\nheight 128\nobj_end\n").c_str());
    max_frame_pixels = saved_limit;
    EXPECT_EQ(scene.width, 90);
    EXPECT_EQ(scene.height, 45);
    EXPECT_EQ(scene.pixel_records.size(), 90u * 45u);
    EXPECT_EQ(capture.status(), "Warning- frame 256x128 is out of range, using 90x45\n");
}

TEST_F(SceneLoad, ALoadReleasesTheEarlierFramesMemory) {
    load_scene(write("big.orx", "obj_start\nobj_type camera\npos 0 0 -1\nlook 0 0 0\nup_vector 0 1 0\n"
                                "width 512\nheight 512\nobj_end\n").c_str());
    load_scene(write("small.orx", kTwoSpheres).c_str());
    for (const auto* image : {&scene.frame_image, &scene.frame_scratch, &scene.frame_extra})
        EXPECT_EQ(image->capacity(), 64u * 32u * 3u);
    EXPECT_EQ(scene.pixel_records.capacity(), 64u * 32u);
    EXPECT_EQ(scene.pixel_records_alt.capacity(), 64u * 32u);
}

TEST_F(SceneLoad, AbsurdFrameSizeIsClamped) {
    write("huge.orx",
          "obj_start\nobj_type camera\npos 0 0 -1\nlook 0 0 0\nup_vector 0 1 0\nwidth 1e9\nheight -5\nobj_end\n");
    LogCapture capture;
    load_scene((dir / "huge.orx").string().c_str());
    EXPECT_LE(scene.width, 8192);
    EXPECT_EQ(scene.height, 0);
    EXPECT_EQ(scene.frame_image.size(), 0u);
}

}  // namespace
