/*
 * Runs the list_objects command on a small scene and compares the logged answer with the objects
 * the scene file describes. The fixture writes the scene text to a temporary file and loads it,
 * and a test then sends command lines through run and checks the log each one leaves. The loaded
 * scene is global state, so it is reset before and after a test.
 */
#include "frontend/object_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/scene.h"
#include "core/scene_load.h"
#include "frontend/commands.h"
#include "geometry/primitive.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

void unnamed_shader(ShadeRecord&, Color& out) { out = {}; }

// Each kind of object once, named or not, and a light (no object: not listed).
constexpr const char* kEveryKind =
    "obj_start\nobj_type camera\npos 0 1 -6\nlook 0 0 0\nup_vector 0 1 0\nwidth 8\nheight 8\nobj_end\n"
    "obj_start\nobj_type sphere\nname ball\npos 0 0 0\nradius 1\nshader glossy\nobj_end\n"
    "obj_start\nobj_type plane\npos 0 -1 0\nnormal 0 1 0\nshader checker\nobj_end\n"
    "obj_start\nobj_type triangle\nname sail\npos -2 0 1\nup_vector 2 0 1\nnormal 0 2 1\nobj_end\n"
    "obj_start\nobj_type cylinder\nname pillar\npos 2 0 0\nnormal 0 1 0\nradius 0.3\nobj_end\n"
    "obj_start\nobj_type disc\npos -2 0 0\nnormal 0 0 -1\nradius 0.5\nshader wave\nobj_end\n"
    "obj_start\nobj_type rectangle\npos 0 2 2\nnormal 0 0 -1\nup_vector 0 1 0\nradius 1\nobj_end\n"
    "obj_start\nobj_type line_segment\nname rope\npos 1 1 1\nnormal 0 1 0\nradius 0.1\nobj_end\n"
    "obj_start\nobj_type light\npos 0 5 -5\ndiffuse 255 255 255\nobj_end\n";

class ObjectList : public ::testing::Test {
protected:
    void SetUp() override {
        reset_scene();
        scene_file = fs::temp_directory_path() / ("orvex_objects_" + std::to_string(getpid()) + ".orx");
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // load_scene reads it.
        std::ofstream(scene_file) << kEveryKind;
        ASSERT_TRUE(load_scene(scene_file.c_str()));
        debug_level = 4;
    }
    void TearDown() override {
        fs::remove(scene_file);
        reset_scene();
    }
    // Returns the log of this one command. run_command takes a writable char pointer, hence the
    // copy in buf.
    std::string run(const std::string& line) {
        LogCapture capture;
        std::string buf = line;
        run_command(buf.data());
        return capture.log();
    }
    fs::path scene_file;
};

TEST_F(ObjectList, TheConsoleListsEachObjectWithTheNumberTheCommandsTake) {
    // The camera comes first in the file but takes no number, so the sphere is 0.
    EXPECT_EQ(run("list_objects"),
              "0  sphere  ball  glossy\n"
              "1  plane  -  checker\n"
              "2  triangle  sail  general\n"
              "3  cylinder  pillar  general\n"
              "4  disc  -  wave\n"
              "5  rectangle  -  general\n"
              "6  line_segment  rope  general\n");
    // Number 5 from the listing must reach the rectangle.
    run("set_primitive 5 shader mountains");
    scene.primitives[6]->shader = unnamed_shader;  // no name in the registry
    const std::string lines = run("list_objects");
    // The leading newline ties the 5 to the start of a line.
    EXPECT_NE(lines.find("\n5  rectangle  -  mountains\n6  line_segment  rope  -\n"), std::string::npos) << lines;
    EXPECT_EQ(run("list_objects ?").rfind("List the objects\n", 0), 0u);
}

}  // namespace
