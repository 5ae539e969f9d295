/*
 * Drives scene loading from files on disk to the global scene, through both load_scene, the
 * start-up path, and reload_scene, the console path. Tests write small scene files into a
 * temporary directory, load them, and compare the scene, the frame buffers and the captured
 * messages with what the text asks for. They cover refused paths, nested loads, replacement of an
 * earlier scene, frame size limits and release. The scene is one shared global, so the fixture
 * resets it around each test, and tests that loop over cases mostly reset it again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "core/camera.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "core/shade_record.h"
#include "engines/render_engine.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh.h"
#include "post/post_shader.h"
#include "scene_io/text_file.h"
#include "shading/shader_registry.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

// Gives a test an empty scene and a directory of its own. The process id in the directory name
// keeps test processes running at the same time from overwriting each other's files.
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
    // Returns the full path, ready for a loader or for a "parse load" line in another file. The
    // stream is a temporary, so the text is flushed and the file closed before the path is handed
    // back.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
    fs::path dir;
};

// The second block names neither type nor radius and takes both from the block before it, so it
// becomes a sphere of radius 1 at x = 4. The light and the camera do not count as primitives,
// which leaves two.
const char kTwoSpheres[] =
    "obj_start\nobj_type sphere\npos 0 0 0\nradius 1\nobj_end\n"
    "obj_start\npos 4 0 0\nobj_end\n"
    "obj_start\nobj_type light\npos 0 5 -5\nobj_end\n"
    "obj_start\nobj_type camera\npos 0 0 -10\nlook 0 0 0\nup_vector 0 1 0\nwidth 64\nheight 32\nobj_end\n";

TEST_F(SceneLoad, ParseArgsFallsBackToTestObjThenTestOrx) {
    fs::path cwd = fs::current_path();
    // The fallback names are relative, so the working directory decides whether test.obj is found.
    // It is set back at the end, before TearDown removes this directory.
    fs::current_path(dir);
    char prog[] = "orvex";
    char* argv[] = {prog, nullptr};
    LogCapture capture;
    debug_level = 3;
    // Neither fallback file exists yet: test.orx is returned without a check that it is there, and
    // a missing file is left for the load to report.
    EXPECT_STREQ(parse_args(1, argv), "test.orx");
    EXPECT_EQ(capture.status(),
              "Warning- no scene given, trying test.obj...\nCould not load test.obj, trying test.orx...\n");
    write("test.obj", "v 0 0 0\n");
    EXPECT_STREQ(parse_args(1, argv), "test.obj");
    char scene_arg[] = "given.orx";
    char* argv2[] = {prog, scene_arg, nullptr};
    // A path given by the user wins even though test.obj now exists, and given.orx itself is not
    // on disk.
    EXPECT_STREQ(parse_args(2, argv2), "given.orx");
    fs::current_path(cwd);
}

TEST_F(SceneLoad, ReadsBlocksAndTakesTheCameraSettings) {
    ASSERT_TRUE(load_scene(write("two.orx", kTwoSpheres).c_str()));
    EXPECT_EQ(scene.primitives.size(), 2u);
    EXPECT_EQ(scene.light_count, 1);
    EXPECT_EQ(scene.width, 64);
    EXPECT_EQ(scene.height, 32);
    // Three bytes per pixel for the image, but one record per pixel.
    EXPECT_EQ(scene.frame_image.size(), 64u * 32u * 3u);
    EXPECT_EQ(scene.pixel_records.size(), 64u * 32u);
    // The far sphere's centre at x = 4 plus its inherited radius of 1.
    EXPECT_FLOAT_EQ(scene.accelerator->bounds_max.x, 5.0f);
}

// A file read without error that adds no object is said to, each file of its own, and
// the load goes on as usual.
TEST_F(SceneLoad, AFileThatMakesNoObjectsIsWarnedAboutAndStillLoads) {
    const std::string nothing = write("nothing.orx", "# no blocks\n");
    const std::string one = write("one.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // A light alone counts as no object, and the face in unnamed.obj names vertices 2 and 3, which
    // the file lacks. In outer.orx the inner file is finished first, so its warning precedes the
    // outer one. The triangle that model.orx loads counts for the outer file too, so nothing is
    // said.
    const struct {
        const char* name;
        std::string text, warning;
    } cases[] = {
        {"empty.orx", "", "no objects in " + (dir / "empty.orx").string() + "\n"},
        {"empty.obj", "", "no objects in " + (dir / "empty.obj").string() + "\n"},
        {"light.orx", "obj_start\nobj_type light\nobj_end\n", "no objects in " + (dir / "light.orx").string() + "\n"},
        {"unnamed.obj", "v 0 0 0\nf 1 2 3\n", "no objects in " + (dir / "unnamed.obj").string() + "\n"},
        {"outer.orx", "obj_start\nparse load " + nothing + "\nobj_end\n",
         "no objects in " + nothing + "\nno objects in " + (dir / "outer.orx").string() + "\n"},
        {"model.orx", "obj_start\nparse load " + one + "\nobj_end\n", ""},
        {"two.orx", kTwoSpheres, ""},
    };
    for (const auto& c : cases) {
        reset_scene();
        const std::string path = write(c.name, c.text);
        LogCapture capture;
        debug_level = 3;
        EXPECT_TRUE(load_scene(path.c_str())) << c.name;
        EXPECT_EQ(capture.status(), c.warning) << c.name;
    }
}

TEST_F(SceneLoad, ReaderChosenByTypeInAnyLetterCase) {
    // The text in notes.txt and no_type is the same valid scene that T.ORX holds, so their refusal
    // can come from the name alone.
    struct Case {
        const char* name;
        const char* text;
        bool read;
        size_t primitives;
    } cases[] = {
        {"T.ORX", kTwoSpheres, true, 2},
        {"MODEL.OBJ", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true, 1},
        {"Mixed.Obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true, 1},
        {"notes.txt", kTwoSpheres, false, 0},
        {"no_type", kTwoSpheres, false, 0},
    };
    for (const Case& c : cases) {
        reset_scene();
        std::string path = write(c.name, c.text);
        LogCapture capture;
        debug_level = 3;
        EXPECT_EQ(load_scene(path.c_str()), c.read) << c.name;
        EXPECT_EQ(scene.primitives.size(), c.primitives) << c.name;
        bool reported = capture.status().find("unknown scene type: " + path + "\n") != std::string::npos;
        EXPECT_EQ(reported, !c.read) << c.name << ": " << capture.status();
        // A scene without camera still gets the default one.
        EXPECT_FALSE(scene.camera->pos == scene.camera->lookat) << c.name;
    }
}

TEST_F(SceneLoad, PathsThatAreNoRegularFileAreReportedAndNeverRead) {
    fs::create_directory(dir / "adir.orx");
    fs::create_directory(dir / "adir.obj");
    // Opening a pipe that has no writer would block, and /dev/zero has no end, so a reader that
    // opened these paths and read to the end would hang the test instead of failing it. The links
    // are judged by what they point to.
    ASSERT_EQ(mkfifo((dir / "pipe.orx").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.obj").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.orx");
    fs::create_symlink("/dev/zero", dir / "zero.obj");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"adir.orx", "Is a directory"},     {"adir.obj", "Is a directory"},
        {"pipe.orx", "not a regular file"}, {"pipe.obj", "not a regular file"},
        {"zero.orx", "not a regular file"}, {"zero.obj", "not a regular file"},
        {"none.orx", "No such file or directory"}, {"none.obj", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        for (bool console : {false, true}) {
            reset_scene();
            LogCapture capture;
            debug_level = 3;
            EXPECT_FALSE(console ? reload_scene(path.c_str()) : load_scene(path.c_str())) << c.name;
            // Every reader's message is a warning; the console's load says it as a console line.
            const std::string message = "Error reading file: " + path + ": " + c.reason + "\n";
            EXPECT_EQ(console ? capture.log() : capture.status(), message) << c.name << (console ? " (load)" : "");
            EXPECT_TRUE(scene.primitives.empty()) << c.name;
        }
    }
}

TEST_F(SceneLoad, SceneTextOverTheBoundIsRefusedBeforeItIsRead) {
    const std::string path = write("huge.orx", "");
    // Sparse: no disk or memory is spent on it unless it is read.
    fs::resize_file(path, kMaxSceneText + 1);
    LogCapture capture;
    debug_level = 3;
    EXPECT_FALSE(load_scene(path.c_str()));
    EXPECT_EQ(capture.status(), "Error reading file: " + path + ": more than 256 MiB of scene text\n");
    // The same path loads once its content is small, so a refusal leaves nothing behind that
    // blocks a later load.
    fs::resize_file(path, 0);
    std::ofstream(path) << kTwoSpheres;
    EXPECT_TRUE(load_scene(path.c_str()));
}

TEST_F(SceneLoad, UsersLoadReplacesTheSceneAndParseLoadAdds) {
    const std::string two = write("two.orx", kTwoSpheres);
    const std::string one = write("one.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // A file that adds the OBJ model to its own spheres.
    const std::string both = write("both.orx", "obj_start\nobj_type sphere\nradius 1\nparse load " + one +
                                                   "\nobj_end\nobj_start\npos 3 0 0\nobj_end\n");
    struct Step {
        bool console;  // the `load` command, else the start-up load
        std::string path;
        size_t primitives;
    } steps[] = {{false, two, 2}, {true, one, 1}, {true, two, 2}, {false, both, 3}, {true, both, 3}};
    // The counts show replacement, not addition: after two.orx with 2 objects, one.obj leaves 1,
    // not 3, and loading both.orx twice in a row leaves 3, not 6.
    for (const Step& step : steps) {
        step.console ? reload_scene(step.path.c_str()) : load_scene(step.path.c_str());
        ASSERT_EQ(scene.primitives.size(), step.primitives) << step.path;
        // Object numbers have to match list positions after each load, since the pixel tags below
        // are compared with the list's size.
        for (size_t i = 0; i < scene.primitives.size(); ++i) EXPECT_EQ(object_number(i), int(i));
        // Only the new objects are traced; ASan reports any use of a released one.
        ASSERT_TRUE(current_engine);
        current_engine->render(scene);
        for (size_t i = 0; i < scene.pixel_records.size(); ++i) {
            // Pixels without a primitive are skipped. For the others, a tag left from a larger
            // earlier scene, such as 2 when one.obj holds a single object, would be out of range.
            if (!scene.pixel_records.rest[i].prim) continue;
            EXPECT_LT(scene.pixel_records.tags[i], int(scene.primitives.size()));
        }
    }
    // The parse line runs inside the first block, before its sphere is made.
    EXPECT_EQ(scene.primitives[0]->type, kTriangle);
}

// A red ball read from another file, lit by the outer file's light: the nested load adds
// the ball and keeps the outer file's light, frame size, settings and debug level, so the
// picture is that of the ball written into the outer file. Only a camera block of its own
// places the camera.
TEST_F(SceneLoad, NestedLoadAddsItsObjectsAndKeepsTheOuterFilesWork) {
    const std::string ball_block =
        "obj_start\nobj_type sphere\npos 0 0 0\nradius 2\nambient 0 0 0\ndiffuse 255 0 0\nspecular 0 0 0\nobj_end\n";
    const std::string ball = write("ball.orx", ball_block);
    const std::string ball_and_camera =
        write("ball_camera.orx", ball_block +
                                     "obj_start\nobj_type camera\npos 0 0 -20\nlook 0 0 0\nup_vector 0 1 0\nwidth 16\n"
                                     "height 8\nmax_recurs 1\nobj_end\n");
    // The camera, the blocks before the light, and the light, whose block may load a file.
    const auto outer = [&](const std::string& name, const std::string& blocks, const std::string& in_light) {
        // The in_light text lands before the light's obj_end, so a nested load there runs while
        // the light is still unfinished. The light must survive that with its position and colours
        // intact.
        return write(name, "obj_start\nobj_type camera\npos 0 0 -6\nlook 0 0 0\nup_vector 0 1 0\nwidth 48\n"
                           "height 40\nmax_recurs 5\nsub_dis 4\nobj_end\n" + blocks +
                               "obj_start\nobj_type light\npos 0 0 -6\nambient 0 0 0\ndiffuse 255 255 255\n"
                               "specular 0 0 0\n" + in_light + "obj_end\n");
    };
    debug_level = 5;
    ASSERT_TRUE(load_scene(outer("direct.orx", ball_block, "").c_str()));
    current_engine->render(scene);
    // A copy is needed because the next load and render overwrite the scene's own image.
    const std::vector<uint8_t> direct = scene.frame_image;

    const std::string nested = outer("nested.orx", "", "parse load " + ball + "\n");
    ASSERT_TRUE(load_scene(nested.c_str()));
    // These are the outer file's values, read before the nested file. A nested load that went back
    // to defaults would lose them, along with the outer file's name.
    EXPECT_EQ(debug_level, 5);
    EXPECT_EQ(scene.width, 48);
    EXPECT_EQ(scene.height, 40);
    EXPECT_EQ(scene.max_recurs, 5);
    EXPECT_EQ(scene.sub_dis, 4);
    EXPECT_EQ(scene.camera->pos, (Vec3{0, 0, -6}));
    EXPECT_EQ(scene.light_count, 1);
    EXPECT_STREQ(scene.name, nested.c_str());
    current_engine->render(scene);
    EXPECT_EQ(scene.frame_image, direct);
    // Guards the comparison above, which two black frames would also pass. Pixel (24, 20) is the
    // middle of the 48x40 frame, and the index picks its first channel.
    EXPECT_GT(direct[(20 * 48 + 24) * 3], 100);  // the ball's centre, lit

    // Now the nested file has its own camera block, which comes later than the outer one and so
    // decides position, frame size and recursion depth. The outer light still counts once.
    ASSERT_TRUE(load_scene(outer("nested_camera.orx", "", "parse load " + ball_and_camera + "\n").c_str()));
    EXPECT_EQ(scene.camera->pos, (Vec3{0, 0, -20}));
    EXPECT_EQ(scene.width, 16);
    EXPECT_EQ(scene.max_recurs, 1);
    EXPECT_EQ(scene.frame_image.size(), 16u * 8u * 3u);
    EXPECT_EQ(scene.light_count, 1);
}

TEST_F(SceneLoad, ANewSceneStartsUnderTheDefaultSkyUnlessItChoosesOne) {
    const std::string plain = write("plain.orx", kTwoSpheres);
    const std::string sky = write("sky.orx", std::string(kTwoSpheres) + "obj_start\nparse set_background mountains\nobj_end\n");
    // The file with the chosen sky goes first, so that a background carried over into the plain
    // scene would show up as mountains.
    ASSERT_TRUE(load_scene(sky.c_str()));
    EXPECT_EQ(scene.background->shader, shader_lookup("mountains"));
    ASSERT_TRUE(reload_scene(plain.c_str()));
    EXPECT_EQ(scene.background->shader, shader_lookup("back_black"));
}

TEST_F(SceneLoad, ReloadOfAMissingFileKeepsTheScene) {
    load_scene(write("two.orx", kTwoSpheres).c_str());
    // The camera is copied by value because a load could change it in place. For the light and the
    // accelerator the pointers are enough: they would differ if the scene had been torn down and
    // rebuilt.
    Camera before = *scene.camera;
    PrimitiveBase* light = scene.lights[0];
    StackBVH* bvh = scene.accelerator;
    LogCapture capture;
    debug_level = 3;
    std::string missing = (dir / "missing.orx").string();
    EXPECT_FALSE(reload_scene(missing.c_str()));
    // The message is expected in the log, not in the status, because the load comes through the
    // console path.
    EXPECT_EQ(capture.log(), "Error reading file: " + missing + ": No such file or directory\n");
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
    // Reaching the nesting limit is no failure: the load returns true, and the spheres of the
    // levels read before the stop stay in the scene, hence more than one primitive. With
    // debug_level at 5, the message about nesting has to be sent at level 5 to be seen.
    EXPECT_TRUE(reload_scene(path.c_str()));
    EXPECT_NE(capture.status().find("nested"), std::string::npos);
    EXPECT_GE(reopened, 1);
    EXPECT_GT(scene.primitives.size(), 1u);
}

TEST(FrameLimit, FramesBeyondItKeepTheirShape) {
    // Two bounds apply: 8192 per side and 4096 x 4096 pixels in total. 16384x100 breaks the first
    // and is halved, 5000x5000 breaks the second, and 8192x2048 meets both exactly and stays. A
    // side of 1 is not scaled down to 0, while a side that is 0 or negative comes out as 0.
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
        // The return value tells whether either side was changed, which is what a caller needs to
        // decide on a warning.
        EXPECT_EQ(fitted, c.fitted_width != c.width || c.fitted_height != c.height);
        EXPECT_EQ(w, c.fitted_width) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.fitted_height) << c.width << "x" << c.height;
    }
}

TEST_F(SceneLoad, AFrameBeyondTheLimitIsFittedWithAWarning) {
    const int64_t saved_limit = max_frame_pixels;
    // 256x128 is 32768 pixels, eight times this limit, so both sides shrink by the square root of
    // 8: 90.5 and 45.25, cut down to 90x45. That is 4050 pixels, where rounding 90.5 up to 91
    // would give 4095.
    max_frame_pixels = 64 * 64;
    LogCapture capture;
    debug_level = 3;
    load_scene(write("big.orx", "obj_start\nobj_type camera\npos 0 0 -1\nlook 0 0 0\nup_vector 0 1 0\n"
                                "width 256\nheight 128\nobj_end\nobj_start\nobj_type sphere\nobj_end\n").c_str());
    // Put back straight after the load, so that later tests run with the usual limit whatever the
    // checks below find.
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
    // Capacity is checked, not size, because a vector that is merely resized to a smaller frame
    // keeps its old memory. The 512x512 image would hold on to 786432 bytes where 6144 are needed.
    for (const auto* image : {&scene.frame_image, &scene.frame_scratch, &scene.frame_extra})
        EXPECT_EQ(image->capacity(), 64u * 32u * 3u);
    EXPECT_EQ(scene.pixel_records.tags.capacity(), 64u * 32u);
    EXPECT_EQ(scene.pixel_records.hit_points.capacity(), 64u * 32u);
    EXPECT_EQ(scene.pixel_records.rest.capacity(), 64u * 32u);
}

TEST_F(SceneLoad, ReleasingTheSceneLeavesANewSceneAndAnEmptyPostChain) {
    ASSERT_TRUE(load_scene(write("two.orx", kTwoSpheres).c_str()));
    // Values that differ from a new scene's, plus a post shader in slot 0, give the release
    // something to undo.
    scene.max_recurs = 7;
    scene.clock_ms = 1234;
    char options[] = "2";
    ASSERT_EQ(create_post_instance(*find_post_shader("blur"), options), 0);
    release_scene();
    // Comparing with a default-constructed scene keeps the test right when the defaults change.
    const Scene fresh;
    EXPECT_EQ(scene.primitives.capacity(), 0u);
    EXPECT_EQ(light_list_length(scene), 0);
    EXPECT_EQ(scene.light_count, 0);
    EXPECT_EQ(scene.camera, nullptr);
    EXPECT_EQ(scene.background, nullptr);
    EXPECT_EQ(scene.accelerator, nullptr);
    EXPECT_EQ(scene.frame_image.capacity(), 0u);
    EXPECT_EQ(scene.pixel_records.tags.capacity() + scene.pixel_records.rest.capacity(), 0u);
    EXPECT_STREQ(scene.name, "");
    EXPECT_EQ(scene.clock_ms, 0);
    EXPECT_EQ(std::tie(scene.width, scene.height, scene.max_recurs, scene.sub_dis, scene.sub_var, scene.sub_level),
              std::tie(fresh.width, fresh.height, fresh.max_recurs, fresh.sub_dis, fresh.sub_var, fresh.sub_level));
    // Slot 0 was taken by the blur, so getting it back as the first free slot shows that the chain
    // was emptied.
    EXPECT_EQ(free_post_slot(), 0);
    EXPECT_EQ(post_slots[0], nullptr);
}

TEST_F(SceneLoad, AbsurdFrameSizeIsClamped) {
    write("huge.orx",
          "obj_start\nobj_type camera\npos 0 0 -1\nlook 0 0 0\nup_vector 0 1 0\nwidth 1e9\nheight -5\nobj_end\n");
    LogCapture capture;
    load_scene((dir / "huge.orx").string().c_str());
    // The height stays 512 and the frame keeps its shape: 8192 x 1.
    EXPECT_EQ(scene.width, 8192);
    // Scaling 1e9 down to 8192 would take the height of 512 to about 0.004, which is raised to 1
    // so that the frame still has a row.
    EXPECT_EQ(scene.height, 1);
    EXPECT_EQ(scene.frame_image.size(), 8192u * 3u);
}

}  // namespace
