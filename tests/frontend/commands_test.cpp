/*
 * Drives the text command interface against a small live scene and checks both the answer to a
 * line and the state it leaves behind. Lines go in by two routes: one returns the answer as text,
 * the other runs a whole line and logs the answer, and the tests use only that one for load,
 * saving and set_all_shaders. The commands act on globals such as scene and current_engine, so
 * within a test the order of lines matters.
 */
#include "frontend/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>

#include "core/camera.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "engines/normal_engine.h"
#include "geometry/rectangle.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"
#include "geometry/stack_bvh.h"
#include "shading/shader_registry.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

// One sphere at (0, 2, 10), radius 1, and a 32 x 32 camera at the origin looking along +z:
// the centre ray passes 2 units from the sphere's centre and misses it.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        sphere = sphere_scene(32, {0, 2, 10}, 1);
        debug_level = 3;
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("orvex_commands_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        reset_scene();
        fs::remove_all(dir);
    }

    // dispatch_command on a copy; "(null)" for no text.
    std::string dispatch(const std::string& line) {
        // The dispatcher takes a writable char buffer, so the line is copied first. The returned
        // string is built before buf is destroyed, so an answer that points into the buffer is
        // still read in time.
        std::string buf = line;
        const char* text = dispatch_command(buf.data());
        return text ? text : "(null)";
    }
    // Sends the line by the route that logs its answer instead of returning it; tests that need
    // the answer open a LogCapture first.
    void run(const std::string& line) {
        std::string buf = line;
        run_command(buf.data());
    }
    // What the centre pixel's primary ray hits after a frame.
    const PrimitiveBase* centre_hit() {
        // Rendering first refreshes the records; the index is row times width plus column, 16 * 32
        // + 16 = 528 in the 32 x 32 frame. A miss gives scene.background, not null.
        current_engine->render(scene);
        return scene.pixel_records[(scene.height / 2) * scene.width + scene.width / 2].prim;
    }

    Sphere* sphere = nullptr;
    fs::path dir;
};

struct SettingCase {
    const char* line;
    const char* echo;
    int32_t* target;
    int32_t expected;
};

TEST_F(Commands, SetSceneWritesItsKeysAndEchoesTheValue) {
    // The rows run in order on the same scene, so a refused line is checked against the value left
    // before it: 8x must leave 8, and every row after sub_dis,11 must leave 11. They also pin what
    // separates words: a comma may follow the key but not the command name, while an opening
    // bracket may follow the command name.
    const SettingCase cases[] = {
        {"set_scene sub_dis 8", "8", &scene.sub_dis, 8},
        {"set_scene sub_dis 8x", "sub_dis 8x refused: sub_dis stays 8\n", &scene.sub_dis, 8},
        {"set_scene sub_level 3", "3", &scene.sub_level, 3},
        {"set_scene sub_var 12", "12", &scene.sub_var, 12},
        {"set_scene max_recurs 5", "5", &scene.max_recurs, 5},
        {"set_scene interpolate 0", "0", &interpolate, 0},
        {"set_scene debug_level 4", "4", &debug_level, 4},
        {"   set_scene sub_dis 9", "9", &scene.sub_dis, 9},
        {"set_scene(sub_dis \"10\"", "10", &scene.sub_dis, 10},
        {"set_scene sub_dis,11", "11", &scene.sub_dis, 11},
        {"set_scene Sub_dis 12", "set_scene: unknown key Sub_dis; nothing changed\n", &scene.sub_dis, 11},
        {"set_scene bogus 12", "set_scene: unknown key bogus; nothing changed\n", &scene.sub_dis, 11},
        {"set_scene sub_dis", "(null)", &scene.sub_dis, 11},
        {"set_scene", "(null)", &scene.sub_dis, 11},
        {"set_scene,sub_dis,13", "(null)", &scene.sub_dis, 11},
        {"Set_scene sub_dis 13", "(null)", &scene.sub_dis, 11},
    };
    for (const SettingCase& c : cases) {
        EXPECT_EQ(dispatch(c.line), c.echo) << c.line;
        EXPECT_EQ(*c.target, c.expected) << c.line;
    }
    // rfind with start 0 can match only at the front, so this is a prefix test.
    EXPECT_EQ(dispatch("set_scene ?").rfind("Edit scene options\nusage: set_scene <key> <value>\n", 0), 0u);
}

TEST_F(Commands, SetSceneWidthReallocatesTheFrameAtOnce) {
    int reopened = 0;
    // Static, so that the lambda below can use it without a capture; it points at this test's own
    // count.
    static int* counter;
    counter = &reopened;
    window_reopen_hook = [] { ++*counter; };
    EXPECT_EQ(dispatch("set_scene width 48"), "48");
    EXPECT_EQ(dispatch("set_scene height 20"), "20");
    EXPECT_EQ(reopened, 2);
    EXPECT_EQ(scene.buffer_width, 48);
    EXPECT_EQ(scene.buffer_height, 20);
    EXPECT_EQ(scene.frame_image.size(), 48u * 20u * 3u);
    EXPECT_EQ(scene.pixel_records.size(), 48u * 20u);
    EXPECT_FLOAT_EQ(scene.camera->aspect, 48.0f / 20.0f);

    // Refused and fitted sizes say so, with the size in force; both sides scale as one.
    const int64_t saved_limit = max_frame_pixels;
    // A small pixel limit shows the fitting with small frames. From 50x20, height 800 would give
    // 40000 pixels, four times the limit, so both sides are halved to 25x400. From 25x1, width
    // 16384 is twice the side limit; halving gives 8192, and the height stays at 1, the least a
    // side can be. Each row starts from the size the one before it left.
    max_frame_pixels = 100 * 100;
    dispatch("set_scene width 50");
    const struct {
        const char* line;
        const char* answer;
        int32_t width, height;
    } limits[] = {
        {"set_scene width 0", "width 0 refused: a frame side is 1 or more; width stays 50\n", 50, 20},
        {"set_scene height -5", "height -5 refused: a frame side is 1 or more; height stays 20\n", 50, 20},
        {"set_scene width 9x", "width 9x refused: width stays 50\n", 50, 20},
        {"set_scene height 800",
         "height 800 is beyond the frame limit (8192 a side, 10000 pixels): the frame is 25x400\n", 25, 400},
        {"set_scene height 1", "1", 25, 1},
        {"set_scene width 16384",
         "width 16384 is beyond the frame limit (8192 a side, 10000 pixels): the frame is 8192x1\n", 8192, 1},
    };
    for (const auto& c : limits) {
        EXPECT_EQ(dispatch(c.line), c.answer) << c.line;
        EXPECT_EQ(scene.width, c.width) << c.line;
        EXPECT_EQ(scene.height, c.height) << c.line;
        EXPECT_EQ(scene.buffer_width, c.width) << c.line;
        EXPECT_EQ(scene.frame_image.size(), 3u * c.width * c.height) << c.line;
    }
    // The limit is a global that outlives this test, and the sizes set below are to be judged by
    // the normal one.
    max_frame_pixels = saved_limit;
    // Two calls from the start, one for width 50 and one for each of the three accepted or fitted
    // rows; the three refused rows add none.
    EXPECT_EQ(reopened, 6);
    dispatch("set_scene width 48");
    dispatch("set_scene height 20");
    centre_hit();  // a frame at the new size stays inside its buffers
}

TEST_F(Commands, SetCameraSetsVectorsAndUpdatesTheCamera) {
    Camera& cam = *scene.camera;
    // The answer stops at the first comma, yet all three components are set, as the next check
    // shows.
    EXPECT_EQ(dispatch("set_camera pos {0,0,-5}"), "{0");
    EXPECT_TRUE(cam.pos == (Vec3{0, 0, -5}));
    EXPECT_TRUE(cam.lookV == (Vec3{0, 0, 1}));

    // A value that does not read whole leaves the camera where it is.
    EXPECT_EQ(dispatch("set_camera pos {1,2,x}"), "pos {1,2,x} refused: pos stays 0,0,-5\n");
    // Hex floats and infinity are forms strtof would accept; here they are refused like any other
    // bad number.
    EXPECT_EQ(dispatch("set_camera pos {0x1p3,infinity,1}"), "pos {0x1p3,infinity,1} refused: pos stays 0,0,-5\n");
    EXPECT_TRUE(cam.pos == (Vec3{0, 0, -5}));

    dispatch("set_camera look {0,0,5}");
    EXPECT_TRUE(cam.lookat == (Vec3{0, 0, 5}));
    // From pos (0,0,-5) to (0,0,5) is (0,0,10), stored at unit length.
    EXPECT_TRUE(cam.lookV == (Vec3{0, 0, 1}));

    dispatch("set_camera up {0,7,0}");
    EXPECT_TRUE(cam.up == (Vec3{0, 1, 0}));
    EXPECT_EQ(dispatch("set_camera up_vector {1,0,0}"), "set_camera: unknown key up_vector; nothing changed\n");
    EXPECT_TRUE(cam.up == (Vec3{0, 1, 0}));
    EXPECT_EQ(dispatch("set_camera units 3"), "units changes nothing: the field of view is fixed\n");
    EXPECT_EQ(dispatch("set_camera pos"), "(null)");
    EXPECT_EQ(dispatch("set_camera ?").rfind("Edit camera options\n", 0), 0u);
}

// The objects are numbered in the order they were added: sphere 0, triangle 1, rectangle 2. An
// index from the object count up to 1500 is answered with a message, while 1501, a negative or an
// unreadable one gets no answer at all.
TEST_F(Commands, SetPrimitiveChecksItsArgumentsAndWhatTheKindTakes) {
    auto* triangle = new Triangle();
    triangle->set_vertices({0, 0, 5}, {1, 0, 5}, {0, 1, 5});
    add_primitive(triangle);
    auto* rectangle = new Rectangle();
    rectangle->pos = {0, 0, 8};
    rectangle->normal = {0, 0, -1};
    rectangle->update();
    add_primitive(rectangle);
    finish_scene();
    struct Case {
        const char* line;
        const char* echo;
    } cases[] = {
        {"set_Primitive 3 radius 2", "set_Primitive: no object 3 (the scene has 3); nothing changed\n"},
        {"set_Primitive 1500 radius 2", "set_Primitive: no object 1500 (the scene has 3); nothing changed\n"},
        {"set_Primitive 1501 radius 2", "(null)"},
        {"set_Primitive -1 radius 2", "(null)"},
        {"set_Primitive 0x radius 2", "(null)"},
        {"set_Primitive 0 radius", "(null)"},
        {"set_Primitive 0", "(null)"},
        {"set_Primitive 0 bogus 2", "set_Primitive: unknown key bogus; nothing changed\n"},
        {"set_Primitive 0 radius 0x1p3", "radius 0x1p3 refused: radius stays 1\n"},
        // Keys that mean nothing for the object's kind change nothing.
        {"set_Primitive 0 normal {0,1,0}", "normal means nothing for a sphere: nothing changed\n"},
        {"set_Primitive 1 pos {3,3,3}", "pos means nothing for a triangle: nothing changed\n"},
        {"set_Primitive 1 normal {0,1,0}", "normal means nothing for a triangle: nothing changed\n"},
        {"set_Primitive 1 radius 4", "radius means nothing for a triangle: nothing changed\n"},
        {"set_Primitive 2 radius 4", "radius means nothing for a rectangle: nothing changed\n"},
        {"set_Primitive 2 pos {0,0,9}", "{0"},
    };
    for (const Case& c : cases) EXPECT_EQ(dispatch(c.line), c.echo) << c.line;
    EXPECT_EQ(sphere->radius, 1.0f);
    EXPECT_TRUE(triangle->pos == Vec3{});
    // Comes from the vertices: the edges (1,0,0) and (0,1,0) have the cross product (0,0,1). A
    // refused normal must leave it so.
    EXPECT_TRUE(triangle->normal == (Vec3{0, 0, 1}));
    EXPECT_EQ(rectangle->radius, 0.0f);
    EXPECT_TRUE(rectangle->pos == (Vec3{0, 0, 9}));
    EXPECT_EQ(dispatch("set_Primitive ?").rfind("Edit individual Primitive settings\n", 0), 0u);
}

// centre_hit renders straight after the commands, with no finish_scene between, so a command that
// left anything prepared from the old shape in use would show here as the wrong hit.
TEST_F(Commands, SetPrimitiveChangesTheObjectTheNextFrameSees) {
    ASSERT_EQ(centre_hit(), scene.background);
    EXPECT_EQ(dispatch("set_Primitive 0 radius 2.5"), "2.5");
    EXPECT_EQ(sphere->radius, 2.5f);
    EXPECT_EQ(centre_hit(), sphere);

    dispatch("set_primitive 0 radius 1");  // the console's lower-case spelling
    EXPECT_EQ(centre_hit(), scene.background);
    EXPECT_EQ(dispatch("set_Primitive 0 pos {0,0,10}"), "{0");
    EXPECT_EQ(centre_hit(), sphere);
    dispatch("set_Primitive 0 pos {0,-30,x}");  // a partial vector changes nothing
    EXPECT_TRUE(sphere->pos == (Vec3{0, 0, 10}));
    dispatch("set_Primitive 0 pos {0,-30,10}");
    EXPECT_EQ(centre_hit(), scene.background);

    dispatch("set_Primitive 0 shader checker");
    EXPECT_EQ(sphere->shader, shader_lookup("checker"));
}

TEST_F(Commands, SetAllShadersOnlyAsAWholeLineCommand) {
    run("set_all_shaders");
    run(" set_all_shaders checker");
    EXPECT_EQ(sphere->shader, shader_lookup("general"));
    run("set_all_shaders checker");
    EXPECT_EQ(sphere->shader, shader_lookup("checker"));
    run("set_all_shaders no_such_shader");
    // The sphere had checker before, so this shows that an unknown name sets general rather than
    // leaving the shader alone.
    EXPECT_EQ(sphere->shader, shader_lookup("general"));
    run("set_all_shaders checker" + std::string(600, 'x'));  // cut to 20 characters: unknown
    EXPECT_EQ(sphere->shader, shader_lookup("general"));
}

TEST_F(Commands, SaveFrameOnlyForTheExactWords) {
    std::string name = (dir / "room.obj").string();
    std::snprintf(scene.name, sizeof scene.name, "%s", name.c_str());
    last_frame_ms = 42;
    fs::path saved = dir / "room_42s.bmp";
    for (const char* ignored : {"p x", "save_frame ", " p", " save_frame", "P"}) {
        run(ignored);
        EXPECT_FALSE(fs::exists(saved)) << '"' << ignored << '"';
    }
    for (const char* word : {"p", "save_frame"}) {
        LogCapture capture;
        run(word);
        EXPECT_TRUE(fs::exists(saved)) << word;
        EXPECT_NE(capture.log().find("saved " + saved.string() + "\n"), std::string::npos) << capture.log();
        // A 54 byte header and 32 rows of 96 bytes, 3126 in all; 96 is a multiple of 4, so the
        // rows need no padding.
        EXPECT_EQ(fs::file_size(saved), 54u + 32u * 3u * 32u);
        // Without this the second word would pass on the first word's file.
        fs::remove(saved);
    }
}

TEST_F(Commands, LoadOnlyAtTheStartOfTheLine) {
    std::string path = (dir / "one.orx").string();
    // The loaded scene also has one primitive, so the width of 40 is what tells it from the
    // fixture's 32 wide scene.
    std::ofstream(path) << "obj_start\nobj_type sphere\npos 0 0 0\nradius 1\nobj_end\n"
                           "obj_start\nobj_type camera\npos 0 0 -5\nlook 0 0 0\nup_vector 0 1 0\n"
                           "width 40\nheight 30\nobj_end\n";
    run(" load " + path);
    EXPECT_EQ(scene.primitives.size(), 1u);
    run("load " + (dir / "missing.orx").string());
    EXPECT_EQ(scene.primitives.size(), 1u);
    EXPECT_EQ(scene.width, 32);
    run("load " + path + std::string(600, 'x'));  // cut to 255 characters: no such file
    EXPECT_EQ(scene.width, 32);
    run("load " + path);
    EXPECT_STREQ(scene.name, path.c_str());
    EXPECT_EQ(scene.primitives.size(), 1u);
    EXPECT_EQ(scene.width, 40);
}

TEST_F(Commands, DispatcherWordsAndTheLoggedEcho) {
    EXPECT_EQ(dispatch(""), "(null)");
    EXPECT_EQ(dispatch("   "), "(null)");
    EXPECT_EQ(dispatch("render normal"), "(null)");
    EXPECT_EQ(dispatch("add_post blur 2"), "(null)");
    std::string help = dispatch("?");
    EXPECT_EQ(help.rfind("Use 'command_name ?' for help.", 0), 0u);
    EXPECT_NE(help.find("   set_Primitive : individual Primitive settings\n"), std::string::npos);
    EXPECT_EQ(dispatch("engine null"), "null");
    // typeid of the dereferenced pointer gives the engine's dynamic type, which shows that the
    // switch happened and not only the echo.
    EXPECT_NE(typeid(*current_engine), typeid(NormalEngine));
    EXPECT_EQ(dispatch("  engine normal"), "normal");
    EXPECT_EQ(typeid(*current_engine), typeid(NormalEngine));

    LogCapture capture;
    run("set_scene sub_dis 8x");
    run("set_camera pos {0,0,-5}");
    run("set_scene sub_dis %s%n");  // the answer is plain text, not a format
    run("?");
    // An answer without a newline, such as {0, gets one in the log; the refusals and the help
    // already end in one and get no second.
    EXPECT_EQ(capture.log(), "sub_dis 8x refused: sub_dis stays 16\n{0\nsub_dis %s%n refused: sub_dis stays 16\n" + help);
}

// Every command with a help text gives it for a first argument of exactly "?", however
// it is set off, and runs nothing; "?" as a value or inside a longer word is no request.
TEST_F(Commands, QuestionMarkAsksACommandForItsHelp) {
    const struct {
        const char* line;
        const char* starts;  // the text returned begins with this
    } cases[] = {
        {"set_scene ?", "Edit scene options\n"},
        {"set_camera\t?", "Edit camera options\n"},
        {"set_Primitive  ?", "Edit individual Primitive settings\n"},
        {"set_primitive \"?\"", "Edit individual Primitive settings\n"},
        {"set_background ,?", "usage: set_background <shader name>"},
        {"engine ? normal", "Switch renderers\n"},
        {"engine \t?", "Switch renderers\n"},
        {"add_post ?", "Add a post process shader\n"},
        {"set_scene ?? 1", "set_scene: unknown key ??"},
        {"set_scene sub_dis ?", "sub_dis ? refused"},
        {"engine ?x", "?x"},
        {"remove_post ?", "(null)"},
    };
    // A known start: the last check can then see that engine ?x switched away from it, since an
    // unknown engine name is still echoed and taken.
    current_engine = std::make_unique<NormalEngine>();
    for (const auto& c : cases) {
        const std::string text = dispatch(c.line);
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.line << " gave " << text;
    }
    EXPECT_EQ(scene.sub_dis, 16);
    EXPECT_NE(typeid(*current_engine), typeid(NormalEngine));  // only "engine ?x" switched
}

}  // namespace
