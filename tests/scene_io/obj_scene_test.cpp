/*
 * Writes small OBJ and MTL texts to a temporary folder, loads them with load_obj_scene into the
 * global scene, and compares the triangles, materials, lights and camera that come out. Loading
 * goes mostly through load(), which keeps the error text in err; triangles() then turns the
 * primitives back into corner positions. Tests that load more than once call reset_scene() before
 * each load, because they expect the contents of a single file. The triangle cap is a global too,
 * so tests that lower it put it back.
 */
#include "scene_io/obj_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/scene.h"
#include "geometry/mesh_shading.h"
#include "geometry/triangle.h"
#include "geometry/triangle_mesh.h"
#include "scene_io/mtl_reader.h"
#include "scene_io_fixture.h"
#include "shading/shader_registry.h"
#include "support/log_capture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class ObjScene : public SceneFiles {
protected:
    // The text replaces scene.obj from an earlier load in the same test. Both captures have to be
    // ended before returning, as gtest allows one capture of a stream at a time; standard output
    // is thrown away and standard error is kept in err until the next load.
    int load(const std::string& text) {
        std::string path = write("scene.obj", text);
        CaptureStdout();
        CaptureStderr();
        int result = load_obj_scene(path.c_str(), scene);
        GetCapturedStdout();
        err = GetCapturedStderr();
        return result;
    }
    // Corners are asked for by face number, so face_at first turns the scene slot into the face it
    // stands for. A primitive for which triangle_corners gives false, such as a sphere, is passed
    // over, so the result can be shorter than scene.primitives.
    std::vector<std::vector<Vec3>> triangles() const {
        std::vector<std::vector<Vec3>> out;
        for (size_t i = 0; i < scene.primitives.size(); ++i) {
            const PrimitiveBase* p = scene.primitives[i];
            Vec3 v[3];
            if (p->triangle_corners(p->face_at(i), v)) out.push_back({v[0], v[1], v[2]});
        }
        return out;
    }
    std::string err;
};

// Faces count these from 1, so index 9 names nothing. The trailing line end lets a test append its
// own lines directly.
constexpr const char* kFiveVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\n";

// A face of n corners gives n - 2 triangles that share its first corner: five corners give 1-2-3,
// 1-3-4 and 1-4-5, and two corners give none. The load returns 1 even for a face that is too short
// or names a missing vertex.
TEST_F(ObjScene, FacesBecomeFansOfTriangles) {
    const Vec3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}};
    const struct {
        const char* face;
        std::vector<std::vector<Vec3>> triangles;
    } cases[] = {
        {"f 1 2 3", {{v[0], v[1], v[2]}}},
        {"f 1 2 3 4", {{v[0], v[1], v[2]}, {v[0], v[2], v[3]}}},
        {"f 1 2 3 4 5", {{v[0], v[1], v[2]}, {v[0], v[2], v[3]}, {v[0], v[3], v[4]}}},
        {"f 1 2", {}},
        {"f 1 2 3 9", {{v[0], v[1], v[2]}}},  // the triangle with the missing corner is left out
    };
    for (const auto& c : cases) {
        reset_scene();
        ASSERT_EQ(load(std::string(kFiveVertices) + c.face + "\n"), 1);
        EXPECT_EQ(triangles(), c.triangles) << c.face;
        // Object numbers follow the slots without gaps, also when a triangle was left out.
        for (size_t i = 0; i < scene.primitives.size(); ++i) EXPECT_EQ(object_number(i), (int)i);
    }
    // The scene still holds the last case here. Its one triangle has edges (1,0,0) and (1,1,0)
    // from the first corner, whose cross product points along +z.
    ASSERT_EQ(scene.primitives.size(), 1u);
    EXPECT_EQ(scene.primitives[0]->face_normal_at({0.5f, 0.2f, 0}, 0), (Vec3{0, 0, 1}));  // derived from the corners
}

// Triangles beyond the cap are left out, the first ones in file order kept, and said.
TEST_F(ObjScene, TrianglesBeyondTheCapAreLeftOutWithAWarning) {
    const int64_t saved = max_model_triangles;
    max_model_triangles = 2;
    LogCapture capture;
    debug_level = 3;
    // The faces ask for 2 + 1 + 1 = 4 triangles. The quad alone fills the cap of 2, so the other
    // two faces are counted as left out. The sphere comes after the cap is reached and is still
    // made, as the cap counts triangles.
    ASSERT_EQ(load(std::string(kFiveVertices) + "f 1 2 3 4\nf 1 2 5\nf 2 3 4\nvn 0 0 1\nsp 1 1\n"), 1);
    max_model_triangles = saved;
    const Vec3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_EQ(triangles(), (std::vector<std::vector<Vec3>>{{v[0], v[1], v[2]}, {v[0], v[2], v[3]}}));
    EXPECT_EQ(scene.primitives.size(), 3u);  // and the sphere
    EXPECT_EQ(capture.status(),
              "only the first 2 triangles of " + (dir / "scene.obj").string() + " are kept (2 left out)\n");
}

// A model large enough to be made on all cores: every triangle takes the place, the
// number and the shading record it takes when the faces are made one after another, with
// the cap and without.
TEST_F(ObjScene, ALargeModelIsMadeInFileOrder) {
    // Corner counts run evenly from 2 to 5, so the 6000 faces would make 1500 * (0 + 1 + 2 + 3) =
    // 9000 triangles if no corner were missing.
    constexpr int kVertices = 101, kFaces = 6000;
    std::string text;
    // x is the vertex number itself, so a corner taken from the wrong vertex cannot compare equal.
    for (int i = 0; i < kVertices; ++i) {
        text += "v " + std::to_string(i) + " " + std::to_string(i * 3 % 7) + " " + std::to_string(i % 5) + "\n";
        text += "vn 0 0 " + std::to_string(i + 1) + "\n";
    }
    // Faces of 2 to 5 corners, some with a corner that names no vertex, every third with
    // normals at its corners; each triangle expected as its corners' vertex numbers.
    std::vector<std::vector<int>> expected;
    std::vector<bool> shaded;
    for (int f = 0; f < kFaces; ++f) {
        // The periods 4, 7 and 3 share no factor, so every mix of corner count, missing corner and
        // normals turns up within 84 faces.
        const int corners = 2 + f % 4;
        const bool missing = f % 7 == 0, normals = f % 3 == 0;
        std::vector<int> v;
        text += "f";
        for (int k = 0; k < corners; ++k) {
            // The missing corner is the third one, written as 102 when there are 101 vertices. The
            // others step by 13 modulo 101, which keeps the corners of one face distinct.
            v.push_back(missing && k == 2 ? kVertices : (f + k * 13) % kVertices);
            text += " " + std::to_string(v.back() + 1) + (normals ? "//" + std::to_string(v.back() + 1) : "");
        }
        text += "\n";
        // The same fan the loader has to make, with triangles dropped singly: a five-corner face
        // whose third corner is missing loses two triangles and keeps the one from corners 1, 4
        // and 5.
        for (int i = 1; i + 1 < corners; ++i) {
            if (v[0] == kVertices || v[i] == kVertices || v[i + 1] == kVertices) continue;
            expected.push_back({v[0], v[i], v[i + 1]});
            shaded.push_back(normals);
        }
    }
    // Must stay the same formula as the "v" lines written above.
    const auto vertex = [](int i) { return Vec3{float(i), float(i * 3 % 7), float(i % 5)}; };
    const int64_t saved = max_model_triangles;
    // The first cap is far above the triangle count and keeps everything; the second cuts off the
    // last 1001 triangles.
    for (int64_t cap : {int64_t{1} << 40, static_cast<int64_t>(expected.size()) - 1001}) {
        SCOPED_TRACE(cap);
        reset_scene();
        max_model_triangles = cap;
        ASSERT_EQ(load(text), 1);
        const size_t kept = std::min(expected.size(), static_cast<size_t>(cap));
        ASSERT_EQ(scene.primitives.size(), kept);
        // Counts the shaded triangles met so far. Records are numbered among those alone, so
        // triangles with, without and again with normals expect 0, -1 and 1.
        int32_t records = 0;
        ASSERT_EQ(scene.meshes.size(), 1u);
        const TriangleMesh& mesh = *scene.meshes[0];
        for (size_t i = 0; i < kept; ++i) {
            const PrimitiveBase* p = scene.primitives[i];
            const int32_t face = p->face_at(i);
            // With a single mesh and no other objects, slot, face number and object number are all
            // the same.
            ASSERT_EQ(face, static_cast<int32_t>(i));
            ASSERT_EQ(p->face_objnum(face), static_cast<int32_t>(i));
            Vec3 v[3];
            ASSERT_TRUE(p->triangle_corners(face, v));
            const std::vector<int>& e = expected[i];
            ASSERT_EQ(v[0], vertex(e[0])) << i;
            ASSERT_EQ(v[1], vertex(e[1])) << i;
            ASSERT_EQ(v[2], vertex(e[2])) << i;
            const int32_t shading = mesh.face_shading(face);
            ASSERT_EQ(shading, shaded[i] ? records++ : -1) << i;
            if (shaded[i]) {
                // The text pairs each vertex with the normal of the same number, so the stored
                // zero-based normal index equals the vertex number.
                ASSERT_EQ(mesh_shading.faces[static_cast<size_t>(shading)].normal[2], e[2]) << i;
            }
        }
        // Triangles cut off by the cap must leave no record behind, and none may remain from the
        // load before.
        EXPECT_EQ(mesh_shading.faces.size(), static_cast<size_t>(records));
    }
    max_model_triangles = saved;
}

TEST_F(ObjScene, MaterialValues) {
    write("lib.mtl",
          "newmtl plain\nnewmtl red\nKd 1 0 0\nKs 0.5 0.5 0.5\nKa 0.1 0.1 0.1\nd 0.25\nsharpness 500\nr 0.3\n"
          "Ni 1.5\nNs 40\n");
    // Three equal faces differ just in the material in force: none yet, one that is named but sets
    // nothing, and one with values.
    ASSERT_EQ(load(std::string(kFiveVertices) + "f 1 2 3\nmtllib lib.mtl\nusemtl plain\nf 1 2 3\nusemtl red\nf 1 2 3\n"),
              1);
    ASSERT_EQ(scene.primitives.size(), 3u);
    // Without a material the colours are half of 255 and the optical values are 0.
    const PrimitiveBase& none = *scene.primitives[0];
    EXPECT_EQ(none.ambient.r, 127.5f);
    EXPECT_EQ(none.diffuse.g, 127.5f);
    EXPECT_EQ(none.specular.b, 127.5f);
    EXPECT_EQ(none.spec_alpha, 20);
    EXPECT_EQ(none.trans + none.reflect + none.refract + none.glossy, 0);
    EXPECT_EQ(none.shader, shader_lookup("general"));

    // A material that sets nothing has defaults of its own, different from having no material:
    // diffuse is 0.8 * 255 = 204 here, not 127.5.
    const PrimitiveBase& plain = *scene.primitives[1];
    EXPECT_FLOAT_EQ(plain.ambient.r, 0.2f * 255);
    EXPECT_FLOAT_EQ(plain.diffuse.r, 0.8f * 255);
    EXPECT_EQ(plain.specular.r, 255);
    EXPECT_EQ(plain.glossy, 0);
    EXPECT_EQ(plain.trans, 0);
    EXPECT_EQ(plain.refract, 1);
    EXPECT_EQ(plain.spec_alpha, 0);

    // Colours are scaled by 255, so Ka 0.1 becomes 25.5. Opacity is turned round: d 0.25 gives
    // trans 1 - 0.25 = 0.75. The sharpness of 500 arrives as glossy 0.5.
    const PrimitiveBase& red = *scene.primitives[2];
    EXPECT_EQ(red.diffuse.r, 255);
    EXPECT_EQ(red.diffuse.g, 0);
    EXPECT_FLOAT_EQ(red.specular.g, 127.5f);
    EXPECT_FLOAT_EQ(red.ambient.b, 25.5f);
    EXPECT_FLOAT_EQ(red.trans, 0.75f);
    EXPECT_FLOAT_EQ(red.glossy, 0.5f);
    EXPECT_FLOAT_EQ(red.reflect, 0.3f);
    EXPECT_FLOAT_EQ(red.refract, 1.5f);
    EXPECT_EQ(red.spec_alpha, 40);
    EXPECT_EQ(red.radius, 0);
}

// Material z has index 2 in a.mtl, but b.mtl replaces the list with a single entry. Both faces,
// even the one written before b.mtl, then take the default colour; its red of 127.5 tells it from
// z and from b.mtl's material, whose red is 0.
TEST_F(ObjScene, ASecondLibraryLeavesNoIndexOutsideTheList) {
    write("a.mtl", "newmtl x\nnewmtl y\nnewmtl z\nKd 0 1 0\n");
    write("b.mtl", "newmtl only\nKd 0 0 1\n");
    ASSERT_EQ(load(std::string(kFiveVertices) + "mtllib a.mtl\nusemtl z\nf 1 2 3\nmtllib b.mtl\nf 1 2 3\n"), 1);
    ASSERT_EQ(scene.primitives.size(), 2u);
    for (const PrimitiveBase* p : scene.primitives) EXPECT_EQ(p->diffuse.r, 127.5f);  // index 2 names nothing now
}

TEST_F(ObjScene, SpheresLightsAndCamera) {
    LogCapture capture;
    debug_level = 3;
    // The length of the named normal gives the radius: (0,3,4) makes a sphere of radius 5, and
    // (0,0,2) a disc light of radius 2.
    ASSERT_EQ(load("v 1 1 1\nv 0 0 -10\nv 5 5 5\nvn 0 3 4\nvn 0 0 2\nvn 0 0 0\nvn 0 1 0\n"
                   "lp 3\nsp 1 1\nld 3 2\nlp 1\nld 1 3\nc 2 1 4\nsp 1 9\n"),
              1);
    ASSERT_EQ(scene.primitives.size(), 1u);  // the second sphere names no normal
    const PrimitiveBase& sphere = *scene.primitives[0];
    EXPECT_EQ(sphere.type, kSphere);
    EXPECT_EQ(sphere.pos, (Vec3{1, 1, 1}));
    EXPECT_EQ(sphere.radius, 5);
    EXPECT_EQ(sphere.bounds_min, (Vec3{-4, -4, -4}));
    EXPECT_EQ(sphere.bounds_max, (Vec3{6, 6, 6}));

    // Disc lights first, then point lights, each in file order.
    ASSERT_EQ(scene.light_count, 4);
    // The file has point, disc, point, disc, so this order shows that the kinds are grouped and
    // then numbered by their place in the list.
    const int32_t types[] = {kDiscLight, kDiscLight, kPointLight, kPointLight};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scene.lights[i]->type, types[i]);
        EXPECT_EQ(scene.lights[i]->objnum, i);
    }
    EXPECT_EQ(scene.lights[0]->radius, 2);
    EXPECT_EQ(scene.lights[0]->normal, (Vec3{0, 0, 1}));
    // A normal of length zero gives radius 0 and stays zero instead of being normalised.
    EXPECT_EQ(scene.lights[1]->radius, 0);
    EXPECT_EQ(scene.lights[1]->normal, (Vec3{0, 0, 0}));
    EXPECT_EQ(scene.lights[2]->pos, (Vec3{5, 5, 5}));
    EXPECT_EQ(scene.lights[3]->pos, (Vec3{1, 1, 1}));
    EXPECT_EQ(scene.lights[3]->diffuse.r, 127.5f);
    for (const char* line : {"Model[0], type[14] - added obj light disc\n", "Model[1], type[14] - added obj light disc\n",
                             "Model[2], type[4] - added obj light point\n", "Model[3], type[4] - added obj light point\n"})
        EXPECT_NE(capture.log().find(line), std::string::npos) << line;

    // The numbers of "c" name the position vertex, the look-at vertex and the up normal, in that
    // order.
    EXPECT_EQ(scene.camera->pos, (Vec3{0, 0, -10}));
    EXPECT_EQ(scene.camera->lookat, (Vec3{1, 1, 1}));
    EXPECT_EQ(scene.camera->up, (Vec3{0, 1, 0}));
    EXPECT_NE(capture.log().find("setting up camera\n"), std::string::npos);
}

// Position vertex 1 exists, yet the camera does not move to it: one bad index leaves the whole
// line unused, while the load still returns 1.
TEST_F(ObjScene, CameraNamingNothingIsNotPlaced) {
    ASSERT_EQ(load("v 1 1 1\nc 1 2 1\n"), 1);
    EXPECT_EQ(scene.camera->pos, (Vec3{0, 0, 0}));
    EXPECT_NE(err.find(":2: c names vertex 2 of 1"), std::string::npos) << err;
}

// Calls the loader directly, since load() would create the file first.
TEST_F(ObjScene, MissingFileAddsNothing) {
    CaptureStderr();
    EXPECT_EQ(load_obj_scene((dir / "none.obj").string().c_str(), scene), 0);
    GetCapturedStderr();
    EXPECT_TRUE(scene.primitives.empty());
    EXPECT_EQ(scene.light_count, 0);
}

}  // namespace
