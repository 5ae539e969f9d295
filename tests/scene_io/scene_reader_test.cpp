/*
 * Checks the scene file reader itself: which lines and comments it accepts, how values carry from
 * block to block, what it warns about or refuses, and how the parse keyword runs commands in the
 * middle of a read. Texts go through read() into the global scene, and LogCapture collects the
 * messages. Several tests read twice and compare the results as text made by describe() and
 * describe_scene(), resetting the scene in between. The expected line numbers depend on the exact
 * line count of the texts, so adding a line to one of them shifts its messages.
 */
#include "scene_io/scene_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/camera.h"
#include "core/scene.h"
#include "geometry/primitive.h"
#include "scene_io_fixture.h"
#include "shading/shader_registry.h"
#include "support/log_capture.h"

namespace {

class SceneReader : public SceneFiles {
protected:
    // The path travels in scene.name, so it is set before the reader runs. Returns 1 when the text
    // was read to its end and 0 when a top-level line was refused.
    int read(const std::string& text) {
        std::snprintf(scene.name, sizeof scene.name, "%s", write("scene.orx", text).c_str());
        return read_scene_file(scene);
    }
    // at() throws for a missing primitive, which fails the test instead of reading past the list.
    PrimitiveBase& prim(size_t i) { return *scene.primitives.at(i); }
};

// What a primitive carries from the file, for comparing two reads.
std::string describe(const PrimitiveBase& p) {
    // The shader is written as an address, which can be compared between two reads of the same run
    // but not with a text stored elsewhere.
    std::ostringstream out;
    out << p.type << " '" << p.name << "' " << p.pos.x << ',' << p.pos.y << ',' << p.pos.z << ' ' << p.radius << ' '
        << p.diffuse.r << ',' << p.diffuse.g << ',' << p.diffuse.b << ' ' << p.no_shadow << ' ' << p.reflect << ' '
        << reinterpret_cast<void*>(p.shader);
    return out.str();
}

// Three lines long, which the line numbers expected further down count on.
constexpr const char* kSphereBlock = "obj_start\nobj_type sphere\nobj_end\n";

TEST_F(SceneReader, TopLevelLinesAndComments) {
    // A result of 0 means a top-level line was not recognised, and even one blank next to
    // obj_start is enough for that. Inside a block words may share a line, and a block cut off by
    // the end of the text is still finished, provided it has a kind. A comment opened and closed
    // on the same line swallows the sphere after it, hence no primitive there.
    const struct {
        const char* what;
        std::string text;
        int result;
        size_t primitives;
    } cases[] = {
        {"empty file", "", 1, 0},
        {"comment lines", "# a\n// b\n#\n", 1, 0},
        {"blank before obj_start", " obj_start\nobj_type sphere\nobj_end\n", 0, 0},
        {"blank after obj_start", "obj_start \nobj_type sphere\nobj_end\n", 0, 0},
        {"blanks before #", "  #\n", 0, 0},
        {"comment closed on its own line stays open", std::string("/* note */\n") + kSphereBlock, 1, 0},
        {"comment over lines", std::string("/*\nnote\n*/\n") + kSphereBlock, 1, 1},
        {"rest of the closing line is a line", "/* a\n*/ obj_start\nobj_type sphere\nobj_end\n", 1, 1},
        {"obj_end and obj_start on one line", "obj_start\nobj_type sphere obj_end obj_start\nobj_end\n", 1, 2},
        {"text ends inside a block", "obj_start\nobj_type sphere", 1, 1},
        {"text ends in a block comment", "obj_start\nobj_type sphere /* open\n", 1, 1},
        {"text ends in a keyword's values", "obj_start\nobj_type sphere pos 1", 1, 1},
        {"text ends after obj_type", "obj_start\nobj_type", 1, 0},
        {"block before any obj_type", "obj_start\nradius 2\nobj_end\n", 1, 0},
        {"obj_type naming no kind", "obj_start\nobj_type teapot\nobj_end\n", 1, 0},
        {"second obj_start in a block is ignored", "obj_start\nobj_type sphere obj_start obj_end\n", 1, 1},
    };
    for (const auto& c : cases) {
        reset_scene();
        EXPECT_EQ(read(c.text), c.result) << c.what;
        EXPECT_EQ(scene.primitives.size(), c.primitives) << c.what;
        // Holds for the refused texts as well: a failed read still leaves a background.
        EXPECT_NE(scene.background, nullptr) << c.what;
    }
}

TEST_F(SceneReader, BadLineIsReportedWithItsLineNumberAndEndsTheRead) {
    LogCapture capture;
    debug_level = 3;
    EXPECT_EQ(read("# c\n\n/* a\nb */\nobj_start\nobj_type light\nobj_end\nbogus line\n" + std::string(kSphereBlock)), 0);
    EXPECT_NE(capture.status().find("Error in scene code at line 8: bogus line\n"), std::string::npos)
        << capture.status();
    EXPECT_TRUE(scene.primitives.empty());  // nothing after the bad line is read
    ASSERT_NE(scene.lights[0], nullptr);    // what came before stays
    EXPECT_EQ(scene.light_count, 1);
}

TEST_F(SceneReader, WordsInsideBlocks) {
    // The second and third blocks name no kind and become spheres because the first one did. In
    // the second, pos takes exactly the next three words, and the two that are not numbers count
    // as 0.
    ASSERT_EQ(read("obj_start\nobj_type sphere\n// pos 1 2 3\n# radius 4\nobj_end\n"
                   "obj_start\npos 1 /* note */ 2 3\nobj_end\n"
                   "obj_start\nname /*\nobj_end\n"),
              1);
    ASSERT_EQ(scene.primitives.size(), 3u);
    EXPECT_EQ(prim(0).pos, (Vec3{1, 2, 3}));  // "//" and "#" mark no comment inside a block
    EXPECT_EQ(prim(0).radius, 4);
    EXPECT_EQ(prim(1).pos, (Vec3{1, 0, 0}));  // "/*" and "note" are values; "*/", 2 and 3 are ignored
    EXPECT_STREQ(prim(2).name, "/*");
}

// The second block gives just a position and still gets the kind and radius of the first, but an
// empty name and the general shader.
TEST_F(SceneReader, ValuesCarryOverButNameAndShaderDoNot) {
    ASSERT_EQ(read("obj_start\nobj_type sphere\nradius 2\nname first\nshader phong\nobj_end\n"
                   "obj_start\npos 5 0 0\nobj_end\n"
                   "obj_start\nname abcdefghijklmnopqrst\nobj_end\n"),
              1);
    ASSERT_EQ(scene.primitives.size(), 3u);
    EXPECT_EQ(prim(1).type, kSphere);
    EXPECT_EQ(prim(1).radius, 2);
    EXPECT_EQ(prim(1).pos, (Vec3{5, 0, 0}));
    EXPECT_STREQ(prim(0).name, "first");
    EXPECT_STREQ(prim(1).name, "");
    EXPECT_EQ(prim(0).shader, shader_lookup("phong"));
    EXPECT_EQ(prim(1).shader, shader_lookup("general"));
    // The name of 20 letters is cut to its first 16.
    EXPECT_STREQ(prim(2).name, "abcdefghijklmnop");
}

// Everything the file built, for comparing two reads.
std::string describe_scene() {
    // Besides the primitives this takes in the light count, the camera position and some frame
    // settings, so that a bad camera line which changed one of them would show.
    std::ostringstream out;
    for (const PrimitiveBase* p : scene.primitives) out << describe(*p) << '\n';
    const Vec3 eye = scene.camera->pos;
    out << scene.light_count << " lights, camera " << eye.x << ',' << eye.y << ',' << eye.z << ", " << scene.width << 'x'
        << scene.height << ' ' << scene.max_recurs << ' ' << scene.sub_dis;
    return out.str();
}

// A value the reader cannot take is warned about at its line, and the read goes on as
// if the line were not there: the value in force stays.
TEST_F(SceneReader, ValuesThatCannotBeTakenAreWarnedAboutAtTheirLineAndChangeNothing) {
    const std::string file = (dir / "scene.orx").string();
    // Lines 1 to 7; the case's block starts on line 8, its bad line follows the good ones.
    const std::string first = "obj_start\nobj_type sphere\nradius 2\npos 1 2 3\ndiffuse 10 20 30\nshader phong\nobj_end\n";
    const struct {
        // For a keyword of three values one bad value refuses them all: diffuse 0 0 -1e40 keeps 10
        // 20 30, not 0 0 30.
        const char *good, *bad;
        std::string warning;
    } cases[] = {
        {"", "obj_type blob\n", "unknown object kind 'blob' at line 9 of " + file},
        {"", "shader nosuchshader\n", "unknown shader 'nosuchshader' at line 9 of " + file + ", using general"},
        {"", "radius 1e41\n", "radius 1e41 refused at line 9 of " + file + ": not a finite number; radius stays 2"},
        {"name b\n", "pos 1 1e39 -1e39\n",
         "pos 1 1e39 -1e39 refused at line 10 of " + file + ": not a finite number; pos stays 1 2 3"},
        {"", "diffuse 0 0 -1e40\n",
         "diffuse 0 0 -1e40 refused at line 9 of " + file + ": not a finite number; diffuse stays 10 20 30"},
        {"", "reflect 1e39\n", "reflect 1e39 refused at line 9 of " + file + ": not a finite number; reflect stays 0"},
        {"obj_type camera\nlook 0 0 1\n", "width -640\n",
         "width -640 refused at line 11 of " + file + ": a frame side is 1 or more; width stays 512"},
        {"obj_type camera\nlook 0 0 1\nwidth 64\n", "height 0.5\n",
         "height 0.5 refused at line 12 of " + file + ": a frame side is 1 or more; height stays 512"},
        {"obj_type camera\nlook 0 0 1\n", "width 1e39\n",
         "width 1e39 refused at line 11 of " + file + ": not a finite number; width stays 512"},
        {"obj_type camera\n", "sub_dis 1e39\n",
         "sub_dis 1e39 refused at line 10 of " + file + ": not a finite number; sub_dis stays 16"},
    };
    for (const auto& c : cases) {
        reset_scene();
        // The first read, without the bad line, supplies the expected scene. The capture starts
        // after it, so it holds the messages of the second read alone.
        ASSERT_EQ(read(first + "obj_start\n" + c.good + "obj_end\n"), 1);
        const std::string expected = describe_scene();
        reset_scene();
        LogCapture capture;
        debug_level = 3;
        ASSERT_EQ(read(first + "obj_start\n" + c.good + c.bad + "obj_end\n"), 1) << c.bad;
        // Compares the whole status text, so a second warning for the same line would fail as
        // well.
        EXPECT_EQ(capture.status(), c.warning + "\n") << c.bad;
        EXPECT_EQ(describe_scene(), expected) << c.bad;
    }
}

// Finite values may still give an object a box beyond the float range: the object is
// left out, named with the line its block ends on.
TEST_F(SceneReader, AnObjectWhoseBoxIsNotFiniteIsRefused) {
    LogCapture capture;
    debug_level = 3;
    ASSERT_EQ(read(std::string(kSphereBlock) + "obj_start\npos 3e38 0 0\nradius 1e38\nobj_end\n" +
                   "obj_start\nobj_type disc\nnormal 0 0 1\npos 0 3e38 0\nradius 2e38\nobj_end\n"),
              1);
    // The plain sphere stays, and the read returns 1 although two objects were refused.
    EXPECT_EQ(scene.primitives.size(), 1u);
    const std::string file = (dir / "scene.orx").string();
    EXPECT_EQ(capture.status(), "sphere refused at line 7 of " + file + ": its box is not finite\n" +
                                    "disc refused at line 13 of " + file + ": its box is not finite\n");
}

TEST_F(SceneReader, CrLfReadsAsLf) {
    // Has names, a shader, numbers, keywords and a block comment at line ends, the places where a
    // carriage return taken as part of a word would change the result.
    const std::string text =
        "# scene\nobj_start\nobj_type sphere\nname ball\npos 1 2 3\nradius 2\ndiffuse 10 20 30\nno_shadow 1\n"
        "shader phong\nobj_end\n/* a\ncomment */\nobj_start\nobj_type light pos 0 9 0 obj_end\n"
        "obj_start\nobj_type triangle\nup_vector 1 0 0\nnormal 0 1 0\nobj_end\n";
    ASSERT_EQ(read(text), 1);
    std::vector<std::string> lf;
    for (const PrimitiveBase* p : scene.primitives) lf.push_back(describe(*p));
    int lights = scene.light_count;

    reset_scene();
    // The fixture writes in binary mode, so the carriage returns reach the file as they are.
    ASSERT_EQ(read(with_crlf(text)), 1);
    std::vector<std::string> crlf;
    for (const PrimitiveBase* p : scene.primitives) crlf.push_back(describe(*p));
    EXPECT_EQ(crlf, lf);
    // Guards against two empty lists comparing equal: the sphere and the triangle must both be
    // there.
    EXPECT_EQ(lf.size(), 2u);
    EXPECT_EQ(scene.light_count, lights);
    EXPECT_EQ(lights, 1);
}

TEST_F(SceneReader, LongFileIsReadWhole) {
    // The sphere comes after a comment of 60000 characters, so a read that stopped early would
    // lose it.
    std::string text = "# " + std::string(60000, 'x') + "\n" + kSphereBlock;
    ASSERT_GT(text.size(), 49998u);
    EXPECT_EQ(read(text), 1);
    EXPECT_EQ(scene.primitives.size(), 1u);
}

TEST_F(SceneReader, LightsBeyondTheListAreDroppedWithoutTakingASlot) {
    LogCapture capture;
    debug_level = 3;
    std::string text;
    // Each light's x is its number in the file, which shows below that the kept lights are the
    // first ones and in order.
    for (int i = 0; i < 31; ++i) text += "obj_start\nobj_type light pos " + std::to_string(i) + " 0 0 obj_end\n";
    text += kSphereBlock;
    EXPECT_EQ(read(text), 1);
    // One slot of the list is held back and stays null. The log ends at Light[28], so 29 of the 31
    // lights are kept and two are dropped.
    EXPECT_EQ(scene.light_count, kMaxLights - 1);
    EXPECT_EQ(light_list_length(scene), kMaxLights - 1);
    EXPECT_EQ(scene.lights[kMaxLights - 1], nullptr);
    for (int i = 0; i < kMaxLights - 1; ++i) {
        EXPECT_EQ(scene.lights[i]->objnum, i);
        EXPECT_EQ(scene.lights[i]->pos.x, i);
    }
    EXPECT_NE(capture.log().find("Light[28], type[4-light] - ok\n"), std::string::npos);
    EXPECT_EQ(capture.log().find("Light[29]"), std::string::npos);
    EXPECT_FALSE(capture.status().empty());  // the dropped lights are warned about
    EXPECT_EQ(scene.primitives.size(), 1u);  // reading goes on
}

TEST_F(SceneReader, ParseRunsTheRestOfTheLineAsACommand) {
    // The second parse stands alone on its line, and the command is then taken from the line
    // below. Both commands change the scene's settings at once, while the block around them stays
    // open.
    ASSERT_EQ(read("obj_start\nparse set_scene sub_var 77\nobj_type sphere\nparse\nset_scene sub_dis 9\nradius 3\n"
                   "obj_end\n"),
              1);
    EXPECT_EQ(scene.sub_var, 77);
    EXPECT_EQ(scene.sub_dis, 9);
    ASSERT_EQ(scene.primitives.size(), 1u);
    EXPECT_EQ(prim(0).radius, 3);  // reading goes on after the command's line
}

TEST_F(SceneReader, ParseMayLoadAnotherSceneMidRead) {
    // The nested load reads its own file; this read goes on with its own text and values.
    std::string inner = write("inner.orx", "obj_start\nobj_type sphere\nradius 7\nobj_end\n");
    // The outer block is still open when the nested load runs, so the inner sphere is made first
    // and takes slot 0. The outer radius 2, given before the load, must survive the inner file's
    // radius 7.
    ASSERT_EQ(read("obj_start\nobj_type sphere\nradius 2\nparse load " + inner + "\npos 1 0 0\nobj_end\n"
                   "obj_start\nobj_type light\nobj_end\n"),
              1);
    ASSERT_EQ(scene.primitives.size(), 2u);
    EXPECT_EQ(prim(0).radius, 7);
    EXPECT_EQ(prim(1).radius, 2);
    EXPECT_EQ(prim(1).pos, (Vec3{1, 0, 0}));
    // The light comes after the nested load and must land in the first slot, so the outer read's
    // place in the light list still has to fit the scene.
    EXPECT_EQ(scene.light_count, 1);
    EXPECT_NE(scene.lights[0], nullptr);
}

}  // namespace
