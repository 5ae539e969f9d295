/*
 * Checks how the keywords of a scene file's blocks become fields of primitives, lights, the camera
 * and the frame settings. read() writes a text, points scene.name at it and runs read_scene_file
 * on the global scene, which the tests then inspect. Loops reset the scene before each read so
 * that one case cannot leave values for the next. One test instead goes on to render, and compares
 * whole images.
 */
#include "scene_io/scene_keywords.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "engines/normal_engine.h"
#include "geometry/rectangle.h"
#include "geometry/triangle.h"
#include "scene_io/scene_reader.h"
#include "shading/shader_registry.h"
#include "scene_io_fixture.h"
#include "support/log_capture.h"

namespace {

class SceneKeywords : public SceneFiles {
protected:
    // The reader is handed the scene and not a path, so scene.name has to be set first. Returns
    // the reader's result, 1 in the tests here.
    int read(const std::string& text) {
        std::snprintf(scene.name, sizeof scene.name, "%s", write("scene.orx", text).c_str());
        return read_scene_file(scene);
    }
};

// A triangle block has no keywords of its own for corners: pos, up_vector and normal are its three
// corners, and the real normal is worked out from them. For a rectangle the length of up_vector is
// one extent, (0,2,0) giving 2, and radius is the other.
TEST_F(SceneKeywords, TriangleCornersAndRectangleExtents) {
    ASSERT_EQ(read("obj_start\nobj_type triangle\npos 0 0 0\nup_vector 1 0 0\nnormal 0 1 0\nobj_end\n"
                   "obj_start\nobj_type rectangle\npos 0 0 0\nnormal 0 0 1\nup_vector 0 2 0\nradius 3\nobj_end\n"),
              1);
    ASSERT_EQ(scene.primitives.size(), 2u);
    auto* t = dynamic_cast<Triangle*>(scene.primitives[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->vertex_a, (Vec3{0, 0, 0}));
    EXPECT_EQ(t->vertex_b, (Vec3{1, 0, 0}));
    EXPECT_EQ(t->vertex_c, (Vec3{0, 1, 0}));
    EXPECT_EQ(t->normal, (Vec3{0, 0, 1}));  // derived by its update
    EXPECT_EQ(t->objnum, 0);
    auto* r = dynamic_cast<Rectangle*>(scene.primitives[1]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->extent_up, 2);
    EXPECT_EQ(r->extent_side, 3);
    EXPECT_EQ(r->objnum, 1);
}

TEST_F(SceneKeywords, ReflectOfAPrimitiveIsItsBlocksAndLightsTakeTheirFields) {
    LogCapture capture;
    debug_level = 3;
    // Values carry over from block to block, which the later blocks rely on: the sixth gives no
    // obj_type and so becomes a second infinite light, making four lights from seven blocks.
    ASSERT_EQ(read("obj_start\nobj_type sphere\nreflect 0.9\ntrans 0.2\ndiffuse 1 2 3\nobj_end\n"
                   "obj_start\nobj_type sphere\nobj_end\n"
                   "obj_start\nobj_type sphere\nreflect 0\nobj_end\n"
                   "obj_start\nobj_type light\npos 1 2 3\nobj_end\n"
                   "obj_start\nobj_type light_infinite\npos 0 0 5\nobj_end\n"
                   "obj_start\npos 0 0 0\nobj_end\n"
                   "obj_start\nobj_type light_spot\nnormal 0 -1 0\nobj_end\n"),
              1);
    ASSERT_EQ(scene.primitives.size(), 3u);
    EXPECT_EQ(scene.primitives[0]->reflect, 0.9f);
    EXPECT_EQ(scene.primitives[1]->reflect, 0.5f);  // its block gives none
    EXPECT_EQ(scene.primitives[2]->reflect, 0);
    ASSERT_EQ(scene.light_count, 4);
    const PrimitiveBase& point = *scene.lights[0];
    EXPECT_EQ(point.type, kPointLight);
    // The 0 comes from the third sphere block, while trans 0.2 and the diffuse colour come from
    // the first. For primitives reflect does not carry over this way, as the 0.5 above shows.
    EXPECT_EQ(point.reflect, 0);  // the last value given, as every light field
    EXPECT_EQ(point.trans, 0.2f);
    EXPECT_EQ(point.diffuse.b, 3);
    EXPECT_EQ(point.pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(scene.lights[1]->pos, (Vec3{0, 0, 1}));  // a direction, normalised
    EXPECT_EQ(scene.lights[1]->reflect, 0);             // the infinite light takes no optical values
    EXPECT_EQ(scene.lights[2]->pos, (Vec3{0, 0, 0}));  // too short to normalise
    EXPECT_EQ(scene.lights[3]->type, kSpotLight);
    EXPECT_EQ(scene.lights[3]->normal, (Vec3{0, -1, 0}));
    // Lights are numbered from 0 on their own, although three spheres come before them.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scene.lights[i]->objnum, i);
    EXPECT_NE(capture.log().find("Light[0], type[4-light] - ok\nLight[1], type[12-light] - ok\n"
                                 "Light[2], type[12-light] - ok\nLight[3], type[11-light] - ok\n"),
              std::string::npos)
        << capture.log();
}

// A lit sphere under a mountains sky: its block's reflect decides whether it mirrors the
// sky, and a block without reflect draws as reflect 0.5.
TEST_F(SceneKeywords, ReflectOfABlockChangesThePictureAndNoneKeepsTheDefault) {
    // Loads and draws one picture with the given reflect line, or with none for an empty text. The
    // sky shader is set between load and render so that the drawing uses it, and the image is
    // returned as a copy that the next render does not touch.
    const auto render = [&](const std::string& reflect) {
        const std::string path =
            write("r.orx", "obj_start\nobj_type camera\npos 0 1 -6\nlook 0 0 0\nup_vector 0 1 0\nwidth 24\nheight 24\n"
                           "obj_end\nobj_start\nobj_type sphere\npos 0 0 0\nradius 2\nambient 40 40 40\ndiffuse 90 90 90\n" +
                               reflect +
                               "obj_end\nobj_start\nobj_type light\npos 0 5 -5\ndiffuse 200 200 200\nobj_end\n");
        EXPECT_TRUE(load_scene(path.c_str()));
        scene.background->shader = shader_lookup("mountains");
        NormalEngine().render(scene);
        return scene.frame_image;
    };
    const std::vector<uint8_t> none = render(""), half = render("reflect 0.5\n");
    const std::vector<uint8_t> dull = render("reflect 0\n"), mirror = render("reflect 1\n");
    // Images are compared byte for byte. The check that 0 and 1 differ is what gives this equality
    // weight: it shows that reflect does reach the pixels of this scene.
    EXPECT_EQ(none, half);
    EXPECT_NE(dull, mirror);
}

// Fractions are cut off, not rounded: 64.9 gives 64 and 5.5 gives 5. A camera block adds no
// primitive.
TEST_F(SceneKeywords, CameraBlockPlacesTheCameraAndWritesSixSettings) {
    LogCapture capture;
    debug_level = 3;
    ASSERT_EQ(read("obj_start\nobj_type camera\npos 0 0 -10\nlook 0 0 1\nup_vector 0 1 0\nwidth 64.9\nheight 32\n"
                   "sub_var 5.5\nobj_end\n"),
              1);
    EXPECT_EQ(scene.camera->pos, (Vec3{0, 0, -10}));
    EXPECT_EQ(scene.camera->lookat, (Vec3{0, 0, 1}));
    EXPECT_EQ(scene.camera->up, (Vec3{0, 1, 0}));
    EXPECT_EQ(scene.width, 64);
    EXPECT_EQ(scene.height, 32);
    EXPECT_EQ(scene.sub_var, 5);
    // Settings no block gave take the reader's own starting values.
    EXPECT_EQ(scene.max_recurs, 3);
    EXPECT_EQ(scene.sub_dis, 16);
    EXPECT_EQ(scene.sub_level, 1);
    EXPECT_TRUE(scene.primitives.empty());
    EXPECT_NE(capture.log().find("setting up camera\n"), std::string::npos);
    EXPECT_NE(capture.log().find("Camera- ok\n"), std::string::npos);
}

TEST_F(SceneKeywords, WholeNumberWords) {
    // 1e20 fits a float but not a 32-bit integer, so it is held at INT_MAX. 1e39 does not fit a
    // float and is refused, leaving the starting value 512. "0x10" is not taken as hexadecimal 16.
    const struct {
        const char* width;
        int32_t value;
    } widths[] = {{"64.9", 64}, {"1e20", INT_MAX}, {"-2.5", 512}, {"1e39", 512}, {"0x10", 512}, {"abc", 512}};
    for (const auto& w : widths) {  // a side below 1 or beyond the float range is refused
        reset_scene();
        ASSERT_EQ(read(std::string("obj_start\nobj_type camera\nlook 0 0 1\nwidth ") + w.width + "\nobj_end\n"), 1);
        EXPECT_EQ(scene.width, w.value) << w.width;
    }
    // The word is cut to a whole number and its low eight bits decide: 1.9 becomes 1 and is true,
    // 256 leaves 0 and is false, 257 leaves 1 and is true.
    const struct {
        const char* word;
        bool stored;
    } shadows[] = {{"1.9", true}, {"256", false}, {"257", true}, {"0", false}};
    for (const auto& s : shadows) {
        reset_scene();
        ASSERT_EQ(read(std::string("obj_start\nobj_type sphere\nno_shadow ") + s.word + "\nobj_end\n"), 1);
        ASSERT_EQ(scene.primitives.size(), 1u);
        EXPECT_EQ(scene.primitives[0]->no_shadow, s.stored) << s.word;
    }
}

}  // namespace
