/*
 * Drives the text commands against a small live scene and checks both the answer a command gives
 * and the state it leaves in the globals. A line goes in through dispatch, which hands back the
 * answer, or through run, whose output is read from a LogCapture. The fixture builds the scene
 * before a test and resets it after, but the rows of a table share one scene, so a row's expected
 * value often comes from an earlier row. Where a command should change the picture, centre_hit
 * renders a frame and tells what the middle pixel met.
 */
#include "frontend/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

#include "core/camera.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "engines/normal_engine.h"
#include "geometry/light.h"
#include "geometry/mesh_shading.h"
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
        // debug_level is a global, and the set_scene table leaves it at 4, so it is set again
        // before each test.
        debug_level = 3;
        // The process id in the name keeps two test runs on one machine out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("orvex_commands_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        reset_scene();
        fs::remove_all(dir);
    }

    // dispatch_command on a copy; "(null)" for no text.
    std::string dispatch(const std::string& line) {
        // dispatch_command takes a writable char*, so it gets a private copy rather than the
        // caller's text. The answer is turned into a std::string before buf goes out of scope,
        // which keeps it valid even if it points into the line.
        std::string buf = line;
        const char* text = dispatch_command(buf.data());
        return text ? text : "(null)";
    }
    // Goes through run_command instead of dispatch_command: the answer is not returned here, and
    // tests that want it open a LogCapture first.
    void run(const std::string& line) {
        std::string buf = line;
        run_command(buf.data());
    }
    // What the centre pixel's primary ray hits after a frame.
    const PrimitiveBase* centre_hit() {
        // The frame is rendered first because the pixel records describe the last frame, not the
        // current scene. In the 32 x 32 fixture the index is 16 * 32 + 16 = 528. A ray that meets
        // no object gives scene.background, not null, so callers compare against that.
        current_engine->render(scene);
        return scene.pixel_records.rest[(scene.height / 2) * scene.width + scene.width / 2].prim;
    }

    // Object number 0 for set_Primitive, kept so that tests can read its fields directly. The
    // fixture does not delete it.
    Sphere* sphere = nullptr;
    fs::path dir;
};

// One command line, the text it must answer, and the variable to look at afterwards. target is a
// pointer, so the value is read after the command has run and not when the table is built.
struct SettingCase {
    const char* line;
    const char* echo;
    int32_t* target;
    int32_t expected;
};

// Accepted values are echoed as typed without a newline, while refusals are whole sentences ending
// in one and naming the value still in force. A key without a value gives no text at all.
TEST_F(Commands, SetSceneWritesItsKeysAndEchoesTheValue) {
    // The order of the rows matters, since each one starts from what the rows before it left.
    // "sub_dis -1" must answer "stays 13" because "SET_SCENE sub_dis 13" was the last accepted
    // write, and the upper bound of 32 is the side of the fixture's frame. Moving or inserting a
    // row means checking the values named below it.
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
        {"set_scene Sub_dis 12", "12", &scene.sub_dis, 12},  // words in any letter case
        {"SET_SCENE sub_dis 13", "13", &scene.sub_dis, 13},
        {"set_scene bogus 12", "set_scene: unknown key bogus; nothing changed\n", &scene.sub_dis, 13},
        {"set_scene sub_dis", "(null)", &scene.sub_dis, 13},
        {"set_scene", "(null)", &scene.sub_dis, 13},
        // Values that make no sense are refused with the range and the value in force.
        {"set_scene max_recurs -4", "max_recurs -4 refused: max_recurs is 0 to 64; max_recurs stays 5\n",
         &scene.max_recurs, 5},
        {"set_scene max_recurs 65", "max_recurs 65 refused: max_recurs is 0 to 64; max_recurs stays 5\n",
         &scene.max_recurs, 5},
        {"set_scene max_recurs 0", "0", &scene.max_recurs, 0},
        {"set_scene sub_dis 0",
         "sub_dis 0 refused: sub_dis is 1 to 32 (the frame's larger side); sub_dis stays 13\n", &scene.sub_dis, 13},
        {"set_scene sub_dis -1",
         "sub_dis -1 refused: sub_dis is 1 to 32 (the frame's larger side); sub_dis stays 13\n", &scene.sub_dis, 13},
        {"set_scene sub_dis 33",
         "sub_dis 33 refused: sub_dis is 1 to 32 (the frame's larger side); sub_dis stays 13\n", &scene.sub_dis, 13},
        {"set_scene sub_dis 32", "32", &scene.sub_dis, 32},
        {"set_scene sub_var -1", "sub_var -1 refused: sub_var is 0 or more; sub_var stays 12\n", &scene.sub_var, 12},
        {"set_scene sub_level -2", "sub_level -2 refused: sub_level is 0 or more; sub_level stays 3\n",
         &scene.sub_level, 3},
        {"set_scene interpolate 2", "interpolate 2 refused: interpolate is 0 or 1; interpolate stays 0\n",
         &interpolate, 0},
        {"set_scene debug_level 0", "debug_level 0 refused: debug_level is 1 to 6; debug_level stays 4\n",
         &debug_level, 4},
        {"set_scene max_recurs 99999999999", "max_recurs 99999999999 refused: max_recurs stays 0\n",
         &scene.max_recurs, 0},
        {"set_scene smooth 0", "0", &smooth_normals, 0},
        {"set_scene smooth 2", "smooth 2 refused: smooth is 0 or 1; smooth stays 0\n", &smooth_normals, 0},
    };
    for (const SettingCase& c : cases) {
        EXPECT_EQ(dispatch(c.line), c.echo) << c.line;
        EXPECT_EQ(*c.target, c.expected) << c.line;
    }
    // The table ends with both switches at 0. They are globals outside the scene, so they are put
    // back to 1 by hand.
    interpolate = smooth_normals = 1;
    const std::string help = dispatch("set_scene ?");
    // rfind with a start position of 0 can match only at the very beginning, so a result of 0
    // means "starts with". The other tests use the same idiom.
    EXPECT_EQ(help.rfind("Edit scene options\nusage: set_scene <key> <value>\n", 0), 0u);
    // Each key is searched with three spaces before it and one after, so that a key which is
    // merely part of a longer word or is mentioned inside a sentence does not count as listed.
    for (const char* key :
         {"width", "height", "max_recurs", "sub_dis", "sub_level", "sub_var", "interpolate", "smooth", "debug_level"})
        EXPECT_NE(help.find(std::string("   ") + key + " "), std::string::npos) << key;
}

// A change of size must reach the image, the pixel records, the camera's aspect and the window
// together. Were one of them left at the old size, the next frame would be drawn with mismatched
// dimensions.
TEST_F(Commands, SetSceneWidthReallocatesTheFrameAtOnce) {
    int reopened = 0;
    // A static pointer can be named in the lambda without a capture, which lets the hook count
    // into a local variable.
    static int* counter;
    counter = &reopened;
    window_reopen_hook = [] { ++*counter; };
    EXPECT_EQ(dispatch("set_scene width 48"), "48");
    EXPECT_EQ(dispatch("set_scene height 20"), "20");
    EXPECT_EQ(reopened, 2);
    EXPECT_EQ(scene.buffer_width, 48);
    EXPECT_EQ(scene.buffer_height, 20);
    // The image holds three bytes a pixel, 48 * 20 * 3 = 2880, and the records one entry a pixel,
    // 960.
    EXPECT_EQ(scene.frame_image.size(), 48u * 20u * 3u);
    EXPECT_EQ(scene.pixel_records.size(), 48u * 20u);
    EXPECT_FLOAT_EQ(scene.camera->aspect, 48.0f / 20.0f);

    // Refused and fitted sizes say so, with the size in force; both sides scale as one.
    const int64_t saved_limit = max_frame_pixels;
    // The limit is lowered to 10000 pixels so that small frames reach it. It is a global and is
    // put back after the loop.
    max_frame_pixels = 100 * 100;
    dispatch("set_scene width 50");
    // Rows build on each other, starting from 50x20. Height 800 asks for 50 * 800 = 40000 pixels,
    // four times the limit, so both sides are halved to 25x400. Width 16384 on a height of 1
    // breaks the side limit instead: the width is halved to 8192, and the height stays 1 because a
    // side cannot drop below that.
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
    max_frame_pixels = saved_limit;
    // Only accepted or fitted sizes reopen the window: two at the start, then width 50, height
    // 800, height 1 and width 16384. The three refused rows add nothing.
    EXPECT_EQ(reopened, 6);
    dispatch("set_scene width 48");
    dispatch("set_scene height 20");
    centre_hit();  // a frame at the new size stays inside its buffers
}

TEST_F(Commands, SetCameraSetsVectorsAndUpdatesTheCamera) {
    // A reference to the scene's own camera, so the checks below also require the commands to
    // change that object in place and not to swap in another.
    Camera& cam = *scene.camera;
    EXPECT_EQ(dispatch("set_camera pos {0,0,-5}"), "{0,0,-5}");  // the value whole, as typed
    EXPECT_TRUE(cam.pos == (Vec3{0, 0, -5}));
    EXPECT_TRUE(cam.lookV == (Vec3{0, 0, 1}));

    // A value that does not read whole leaves the camera where it is.
    EXPECT_EQ(dispatch("set_camera pos {1,2,x}"), "pos {1,2,x} refused: pos stays 0,0,-5\n");
    // strtod would read 0x1p3 as 8 and would take infinity too; a scene value must be a plain
    // decimal number, so the whole vector is refused.
    EXPECT_EQ(dispatch("set_camera pos {0x1p3,infinity,1}"), "pos {0x1p3,infinity,1} refused: pos stays 0,0,-5\n");
    EXPECT_TRUE(cam.pos == (Vec3{0, 0, -5}));

    // lookat keeps the point as given, while lookV is the unit direction to it: from (0,0,-5) to
    // (0,0,5) is (0,0,10), which normalises to (0,0,1).
    dispatch("set_camera look {0,0,5}");
    EXPECT_TRUE(cam.lookat == (Vec3{0, 0, 5}));
    EXPECT_TRUE(cam.lookV == (Vec3{0, 0, 1}));

    // The up vector is stored at unit length, so {0,7,0} becomes {0,1,0}, while the answer of an
    // accepted command repeats the typed text.
    dispatch("set_camera up {0,7,0}");
    EXPECT_TRUE(cam.up == (Vec3{0, 1, 0}));
    EXPECT_EQ(dispatch("set_camera up_vector {1,0,0}"), "{1,0,0}");  // the scene files' word
    EXPECT_TRUE(cam.up == (Vec3{1, 0, 0}));
    EXPECT_EQ(dispatch("set_camera bogus {1,0,0}"), "set_camera: unknown key bogus; nothing changed\n");
    EXPECT_EQ(dispatch("set_camera units 3"), "units changes nothing: the field of view is fixed\n");
    EXPECT_EQ(dispatch("set_camera pos"), "(null)");
    const std::string help = dispatch("set_camera ?");
    EXPECT_EQ(help.rfind("Edit camera options\n", 0), 0u);
    for (const char* key : {"   pos ", "   look ", "   up ", "up_vector", "   units "})
        EXPECT_NE(help.find(key), std::string::npos) << key;
}

// Objects are numbered in the order they were added: the sphere is 0, the triangle 1 and the
// rectangle 2. With three objects, number 3 is the first one out of range.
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
        {"set_Primitive 1501 radius 2", "set_Primitive: no object 1501 (the scene has 3); nothing changed\n"},
        {"set_Primitive -1 radius 2", "set_Primitive: '-1' is no object number; nothing changed\n"},
        {"set_Primitive 0x radius 2", "set_Primitive: '0x' is no object number; nothing changed\n"},
        {"set_Primitive 0 radius",
         "usage: set_Primitive <objnum> <key> <value> ('set_Primitive ?' lists the keys)\n"},
        {"set_Primitive 0", "usage: set_Primitive <objnum> <key> <value> ('set_Primitive ?' lists the keys)\n"},
        {"set_Primitive 0 bogus 2", "set_Primitive: unknown key bogus; nothing changed\n"},
        {"set_Primitive 0 radius 0x1p3", "radius 0x1p3 refused: a radius is 0 or more; radius stays 1\n"},
        {"set_Primitive 0 radius -3", "radius -3 refused: a radius is 0 or more; radius stays 1\n"},
        {"set_Primitive 0 shader nosuch", "set_Primitive: no shader named 'nosuch'; nothing changed\n"},
        // Keys that mean nothing for the object's kind change nothing.
        {"set_Primitive 0 normal {0,1,0}", "normal means nothing for a sphere: nothing changed\n"},
        {"set_Primitive 1 pos {3,3,3}", "pos means nothing for a triangle: nothing changed\n"},
        {"set_Primitive 1 normal {0,1,0}", "normal means nothing for a triangle: nothing changed\n"},
        {"set_Primitive 1 radius 4", "radius means nothing for a triangle: nothing changed\n"},
        {"set_Primitive 2 radius 4", "radius means nothing for a rectangle: nothing changed\n"},
        {"set_Primitive 2 pos {0,0,9}", "{0,0,9}"},
    };
    // Every row but the last is refused, so the checks after the loop can compare the three
    // objects with their starting values, the rectangle's pos excepted.
    for (const Case& c : cases) EXPECT_EQ(dispatch(c.line), c.echo) << c.line;
    EXPECT_EQ(sphere->radius, 1.0f);
    EXPECT_TRUE(triangle->pos == Vec3{});
    // The normal still follows from the vertices: edges (1,0,0) and (0,1,0) have the cross product
    // (0,0,1). The refused {0,1,0} would show here.
    EXPECT_TRUE(triangle->normal == (Vec3{0, 0, 1}));
    EXPECT_EQ(sphere->shader, shader_lookup("general"));
    EXPECT_EQ(rectangle->radius, 0.0f);
    EXPECT_TRUE(rectangle->pos == (Vec3{0, 0, 9}));
    EXPECT_EQ(dispatch("set_Primitive ?").rfind("Edit individual Primitive settings\n", 0), 0u);
    EXPECT_EQ(dispatch("set_Primitive 0 shader ?").rfind("surface shaders:\n   general, ", 0), 0u);
}

TEST_F(Commands, SetPrimitiveChangesTheObjectTheNextFrameSees) {
    // The test needs a miss to start from, otherwise the hit after the radius change would prove
    // nothing.
    ASSERT_EQ(centre_hit(), scene.background);
    // The centre ray passes 2 units from the sphere's centre, so radius 2.5 reaches it and radius
    // 1 does not. Asking the rendered frame as well as the field shows that whatever the engine
    // searches was brought up to date too.
    EXPECT_EQ(dispatch("set_Primitive 0 radius 2.5"), "2.5");
    EXPECT_EQ(sphere->radius, 2.5f);
    EXPECT_EQ(centre_hit(), sphere);

    dispatch("set_primitive 0 RADIUS 1");  // words in any letter case
    EXPECT_EQ(centre_hit(), scene.background);
    EXPECT_EQ(dispatch("set_Primitive 0 pos {0,0,10}"), "{0,0,10}");
    EXPECT_EQ(centre_hit(), sphere);
    dispatch("set_Primitive 0 pos {0,-30,x}");  // a partial vector changes nothing
    EXPECT_TRUE(sphere->pos == (Vec3{0, 0, 10}));
    // Thirty units off the axis with radius 1 is a clear miss again.
    dispatch("set_Primitive 0 pos {0,-30,10}");
    EXPECT_EQ(centre_hit(), scene.background);

    // Shader names are matched in any letter case; the object ends up with the entry registered as
    // "checker".
    dispatch("set_Primitive 0 shader Checker");
    EXPECT_EQ(sphere->shader, shader_lookup("checker"));
}

// shader_after is what the sphere carries once the row has run, so a refused row repeats the
// shader of the row before it. The cut name in the last row is "checker" with 13 of its x's, 20
// characters in all; it must not be taken for checker itself.
TEST_F(Commands, SetAllShadersRefusesNamesItDoesNotKnow) {
    const struct {
        const char* line;
        const char* answer;
        const char* shader_after;
    } cases[] = {
        {"set_all_shaders", "usage: set_all_shaders <shader name> ('set_all_shaders ?' lists them)\n", "general"},
        {" set_all_shaders checker", "checker", "checker"},
        {"set_all_shaders no_such_shader", "set_all_shaders: no shader named 'no_such_shader'; nothing changed\n",
         "checker"},
        {"set_all_shaders Wave", "Wave", "wave"},
        // Cut to 20 characters: unknown.
        {"set_all_shaders checkerxxxxxxxxxxxxxxxxxxxx",
         "set_all_shaders: no shader named 'checkerxxxxxxxxxxxxx'; nothing changed\n", "wave"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dispatch(c.line), c.answer) << c.line;
        EXPECT_EQ(sphere->shader, shader_lookup(c.shader_after)) << c.line;
    }
    EXPECT_EQ(dispatch("set_all_shaders ?").rfind("surface shaders:\n   general, lensfilter, ", 0), 0u);
}

// fit frames the scene; the light a scene without camera got comes to the camera, while a
// scene's own lights stay where they are.
TEST_F(Commands, FitFramesTheSceneAndBringsTheDefaultLightAlong) {
    default_light(scene);
    // The default light sits in lights[0] without being counted, and a count of 0 is what tells it
    // from a light the scene brought itself.
    ASSERT_EQ(scene.light_count, 0);
    EXPECT_EQ(dispatch("fit").rfind("fit: from ", 0), 0u);
    // The sphere is the only object, so the middle of the scene is the sphere's centre.
    EXPECT_TRUE(scene.camera->lookat == (Vec3{0, 2, 10}));
    EXPECT_TRUE(scene.camera->up == (Vec3{0, 1, 0}));
    EXPECT_TRUE(scene.lights[0]->pos == scene.camera->pos);
    dispatch("FIT Z");
    EXPECT_TRUE(scene.camera->up == (Vec3{0, 0, 1}));
    // A copy, not a reference, since it has to keep the position from before the refused command.
    const Camera before = *scene.camera;
    EXPECT_EQ(dispatch("fit x"), "fit: 'x' is no up axis (fit, fit y or fit z); the camera stays\n");
    EXPECT_TRUE(scene.camera->pos == before.pos);

    PrimitiveBase* own = make_light(kPointLight);
    own->pos = {5, 5, 5};
    // The default light is taken out by hand and its slot cleared, so that the light under test is
    // one that came in through add_light and is counted.
    delete scene.lights[0];
    scene.lights[0] = nullptr;
    add_light(scene, own);
    dispatch("fit");
    EXPECT_TRUE(own->pos == (Vec3{5, 5, 5}));
}

// The name comes from the scene and the frame time: room.obj with 42 gives room_42s.bmp. The file
// is 54 header bytes and 32 rows of 96 bytes, 3126 in all, with no padding because 96 is a
// multiple of four.
TEST_F(Commands, SaveFrameOnlyForItsWords) {
    std::string name = (dir / "room.obj").string();
    std::snprintf(scene.name, sizeof scene.name, "%s", name.c_str());
    last_frame_ms = 42;
    fs::path saved = dir / "room_42s.bmp";
    for (const char* word : {"p", "save_frame", " p", "P", "save_frame "}) {
        LogCapture capture;
        run(word);
        EXPECT_TRUE(fs::exists(saved)) << '"' << word << '"';
        EXPECT_NE(capture.log().find("saved " + saved.string() + "\n"), std::string::npos) << capture.log();
        EXPECT_EQ(fs::file_size(saved), 54u + 32u * 3u * 32u);
        // The picture has to go before the next word is tried: save_frame does not overwrite, and
        // with the name taken it would write a numbered file and log that name instead.
        fs::remove(saved);
    }
    // The word must match whole; "px" does not count as "p" with something behind it.
    EXPECT_EQ(dispatch("px"), "unknown command: px ('?' lists the commands)\n");
    EXPECT_FALSE(fs::exists(saved));
}

TEST_F(Commands, LoadTakesTheRestOfTheLineAsThePath) {
    std::string path = (dir / "one.orx").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before any load reads it.
    std::ofstream(path) << "obj_start\nobj_type sphere\npos 0 0 0\nradius 1\nobj_end\n"
                           "obj_start\nobj_type camera\npos 0 0 -5\nlook 0 0 0\nup_vector 0 1 0\n"
                           "width 40\nheight 30\nobj_end\n";
    // A load that fails must leave the old scene standing, which the width of 32 shows; the file's
    // own width is 40.
    run("load " + (dir / "missing.orx").string());
    EXPECT_EQ(scene.primitives.size(), 1u);
    EXPECT_EQ(scene.width, 32);
    run("load " + path + std::string(600, 'x'));  // cut to 255 characters: no such file
    EXPECT_EQ(scene.width, 32);
    EXPECT_EQ(dispatch("load ?").rfind("usage: load <path>", 0), 0u);
    EXPECT_EQ(dispatch("load").rfind("usage: load <path>", 0), 0u);
    EXPECT_EQ(scene.width, 32);
    run(" LOAD " + path);
    EXPECT_STREQ(scene.name, path.c_str());
    // One primitive, not two: the loaded scene replaces the old one instead of being added to it,
    // and the camera block does not count as a primitive.
    EXPECT_EQ(scene.primitives.size(), 1u);
    EXPECT_EQ(scene.width, 40);
}

TEST_F(Commands, DispatcherWordsAndTheLoggedEcho) {
    EXPECT_EQ(dispatch(""), "(null)");
    EXPECT_EQ(dispatch("   "), "(null)");
    EXPECT_EQ(dispatch("frobnicate 12"), "unknown command: frobnicate ('?' lists the commands)\n");
    EXPECT_EQ(dispatch("render normal"), "unknown command: render ('?' lists the commands)\n");
    EXPECT_EQ(dispatch("add_post blur 2"), "(null)");
    std::string help = dispatch("?");
    EXPECT_EQ(help.rfind("commands ('COMMAND ?' for one's help; words in any letter case):\n", 0), 0u);
    EXPECT_EQ(dispatch("engine null"), "null");
    // The engine is judged by its dynamic type, since the echoed name alone would not prove that
    // current_engine was exchanged.
    EXPECT_NE(typeid(*current_engine), typeid(NormalEngine));
    EXPECT_EQ(dispatch("  engine normal"), "normal");
    EXPECT_EQ(typeid(*current_engine), typeid(NormalEngine));

    // Opened only now, so the log holds the four run calls below and nothing from the dispatches
    // above.
    LogCapture capture;
    run("set_scene sub_dis 8x");
    run("set_camera pos {0,0,-5}");
    run("set_scene sub_dis %s%n");  // the answer is plain text, not a format
    run("?");
    // run_command ends each answer with exactly one newline: the bare echo {0,0,-5} gets one,
    // while the refusals and the help, which already end in one, get no second.
    EXPECT_EQ(capture.log(), "sub_dis 8x refused: sub_dis stays 16\n{0,0,-5}\nsub_dis %s%n refused: sub_dis stays 16\n" + help);
}

// The general help names only commands that exist, each of which answers "?" (or runs,
// for those without options), and every line fits the console of a 512-pixel window.
TEST_F(Commands, TheGeneralHelpNamesCommandsThatExistAndFitsTheConsole) {
    const std::string help = dispatch("?");
    std::istringstream lines(help);
    int named = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        if (line.rfind("   ", 0) != 0) continue;
        // Takes the word between the three leading spaces and the next space or comma. For a line
        // "   load <path>" the separator is at 7, so 7 - 3 = 4 characters give "load". Without a
        // separator the count becomes huge and substr stops at the end of the line.
        const std::string word = line.substr(3, line.find_first_of(" ,", 3) - 3);
        EXPECT_TRUE(names_a_command(word.c_str())) << word;
        ++named;
    }
    // Without a lower bound the loop would also pass on a help text in which no line starts with
    // three spaces.
    EXPECT_GE(named, 10);
    // Only the first word is looked up, in any letter case, and an empty line counts as a command.
    EXPECT_FALSE(names_a_command("render normal"));
    EXPECT_TRUE(names_a_command("Engine normal"));
    EXPECT_TRUE(names_a_command(""));
    EXPECT_EQ(dispatch("types").rfind("values:\n", 0), 0u);
}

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
        {"set_all_shaders ?", "surface shaders:\n"},
        {"load ?", "usage: load <path>"},
        {"remove_post ?", "usage: remove_post <slot>"},
        {"engine ? normal", "Switch renderers\n"},
        {"engine \t?", "Switch renderers\n"},
        {"add_post ?", "Add a post process shader\n"},
        {"set_scene ?? 1", "set_scene: unknown key ??"},
        {"set_scene sub_dis ?", "sub_dis ? refused"},
        {"engine ?x", "unknown engine: ?x"},
    };
    // A known engine to start from, so that the check after the loop can tell whether a row
    // switched to another type.
    current_engine = std::make_unique<NormalEngine>();
    for (const auto& c : cases) {
        const std::string text = dispatch(c.line);
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.line << " gave " << text;
    }
    EXPECT_EQ(scene.sub_dis, 16);
    EXPECT_EQ(typeid(*current_engine), typeid(NormalEngine));
}

}  // namespace
