// What a model's faces show beyond their facets: vertex normals blended across each face
// (smooth shading) and vertex colours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/scene.h"
#include "engines/normal_engine.h"
#include "geometry/light.h"
#include "geometry/mesh_shading.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"
#include "scene_io/obj_scene.h"
#include "scene_io_fixture.h"
#include "shading/shader_registry.h"
#include "image_bytes.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSide = 64;
constexpr int kSlices = 16, kStacks = 8;

// A UV sphere of radius 2 at the origin, kSlices x kStacks quads, with its exact unit normals as
// vertex normals when asked.
std::string uv_sphere(bool normals) {
    std::string text;
    const int slices = kSlices, stacks = kStacks;
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const float theta = kPi * i / stacks, phi = 2 * kPi * j / slices;
            const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            text += "v " + std::to_string(2 * n.x) + " " + std::to_string(2 * n.y) + " " + std::to_string(2 * n.z) + "\n";
            text += "vn " + std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z) + "\n";
        }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const int a = i * (slices + 1) + j + 1, b = a + 1, c = a + slices + 2, d = a + slices + 1;
            const auto corner = [&](int v) { return std::to_string(v) + (normals ? "//" + std::to_string(v) : ""); };
            text += "f " + corner(a) + " " + corner(b) + " " + corner(c) + " " + corner(d) + "\n";
        }
    return text;
}

class ModelShading : public SceneFiles {
protected:
    void TearDown() override {
        smooth_normals = 1;
        SceneFiles::TearDown();
    }
    // The scene as load_obj_scene makes it from text, or (ball) a sphere primitive of the
    // model's grey material; a camera on -z, a light beside it.
    void make(const std::string& text, bool ball = false, int level = 6) {
        reset_scene();
        debug_level = level;
        scene.width = scene.height = kSide;
        if (ball) {
            auto* s = new Sphere();
            s->radius = 2;
            s->ambient = s->diffuse = s->specular = {127.5f, 127.5f, 127.5f};
            s->spec_alpha = 20;
            s->shader = shader_lookup("general");
            s->update();
            add_primitive(s);
        } else {
            testing::internal::CaptureStdout();
            ASSERT_EQ(load_obj_scene(write("model.obj", text).c_str(), scene), 1);
            logged = testing::internal::GetCapturedStdout();
        }
        PrimitiveBase* lamp = make_light(kPointLight);
        lamp->pos = {-4, 5, -8};
        lamp->ambient = {60, 60, 60};
        lamp->diffuse = {255, 255, 255};
        add_light(scene, lamp);
        scene.camera->pos = {0.0131f, 0.0077f, -6};  // off the axis, where rays would run along the edges
        scene.camera->lookat = {0, 0, 0};
        scene.camera->up = {0, 1, 0};
        finish_scene();
    }
    std::vector<uint8_t> render() {
        NormalEngine().render(scene);
        return scene.frame_image;
    }
    std::string logged;  // what the load printed
};

// Blended vertex normals shade a tessellated ball as the true sphere is shaded, away from
// its outline (where the facets' own outline differs); the facets do not.
TEST_F(ModelShading, SmoothNormalsShadeATessellatedBallAsTheSphere) {
    make("", true);
    const std::vector<uint8_t> sphere = render();
    std::vector<bool> inner(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) {
        const ShadeRecord r = stored_record(i);
        inner[i] = r.prim != scene.background && std::fabs(dot(normalized(r.hit_point), r.dir)) > 0.5f;
    }
    const auto worst = [&](const std::vector<uint8_t>& image) {
        int d = 0;
        for (int i = 0; i < kSide * kSide; ++i)
            if (inner[i])
                for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(image[i * 3 + c] - sphere[i * 3 + c]));
        return d;
    };
    make(uv_sphere(true));
    const int smooth = worst(render());
    smooth_normals = 0;
    const int flat = worst(render());
    EXPECT_LE(smooth, 6);
    EXPECT_GT(flat, 10);
}

// Without vertex normals, or with smooth off, a face is its flat facet, byte for byte.
TEST_F(ModelShading, FacesWithoutNormalsOrWithSmoothOffStayFlat) {
    make(uv_sphere(false));
    const std::vector<uint8_t> flat = render();
    make(uv_sphere(true));
    smooth_normals = 0;
    EXPECT_EQ(render(), flat);
    EXPECT_EQ(mesh_shading.faces.size(), kSlices * kStacks * 2u);  // records only for the faces that give normals
    make(uv_sphere(false));
    EXPECT_TRUE(mesh_shading.faces.empty());
}

// Vertex normals that point against the facet's winding are turned to its side: the face
// is not taken for its back.
TEST_F(ModelShading, VertexNormalsAreTurnedToTheFacetsSide) {
    make("v -1 -1 0\nv 1 -1 0\nv 0 1 0\nvn 0.2 0 1\nvn -0.2 0 1\nvn 0 0.3 1\nf 1//1 2//2 3//3\n");
    const PrimitiveBase& t = *scene.primitives[0];
    Vec3 v[3];
    ASSERT_TRUE(t.triangle_corners(0, v));
    const Vec3 facet = facet_normal(v[0], v[1], v[2]);
    const Vec3 n = t.face_normal_at({0, 0, 0}, 0);
    EXPECT_GT(dot(n, facet), 0.9f);
    EXPECT_NEAR(length(n), 1, 1e-5f);
    EXPECT_FALSE(n == facet);  // blended, not the facet's
}

// v x y z r g b: the diffuse colour is multiplied by the colours blended across the face.
TEST_F(ModelShading, VertexColoursTintTheFace) {
    make("v -2 -2 0 1 0 0\nv 2 -2 0 0 1 0\nv 0 2 0 0 0 1\nv 9 9 9\nf 3 2 1\n");
    const PrimitiveBase& t = *scene.primitives[0];
    Color ambient, diffuse;
    t.surface_colours({-1.9f, -1.9f, 0}, 0, ambient, diffuse);  // beside the red corner
    EXPECT_GT(diffuse.r, 110);
    EXPECT_LT(diffuse.g, 10);
    EXPECT_EQ(ambient.r, 127.5f);  // the ambient colour stays the material's
    t.surface_colours({0, 1.9f, 0}, 0, ambient, diffuse);  // beside the blue corner
    EXPECT_GT(diffuse.b, 110);
    ASSERT_EQ(mesh_shading.colours.size(), 4u);
    EXPECT_EQ(mesh_shading.colours[3].r, 1.0f);  // a vertex without colour is white
}

// A quad of two faces with texture coordinates from (0, 0) at the bottom left to (1, 1),
// under a material whose diffuse map is a 2 x 2 picture: red top left, green top right,
// blue bottom left, white bottom right.
constexpr const char* kTexturedQuad =
    "mtllib quad.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "usemtl picture\nf 4/4 3/3 2/2 1/1\n";

class TexturedModel : public ModelShading {
protected:
    void write_picture(const std::string& name) {
        Texture picture;
        picture.width = picture.height = 2;
        picture.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};  // rows from the top
        write(name, bmp_file(picture));
    }
    // The diffuse colour at p (on the quad) of its first face holding p.
    Color diffuse_at(Vec3 p) {
        for (size_t i = 0; i < scene.primitives.size(); ++i) {
            const PrimitiveBase& t = *scene.primitives[i];
            const int32_t face = t.face_at(i);
            Vec3 v[3];
            if (!t.triangle_corners(face, v)) continue;
            const Corners w = corner_weights(v[0], v[1], v[2], facet_normal(v[0], v[1], v[2]), p);
            if (w.a < -1e-4f || w.b < -1e-4f || w.c < -1e-4f) continue;
            Color ambient, diffuse;
            t.surface_colours(p, face, ambient, diffuse);
            return diffuse;
        }
        ADD_FAILURE() << "no face holds the point";
        return {};
    }
};

// Texels read back at the texel centres, v up as OBJ files mean it, times the material's
// diffuse colour (Kd 1 1 1: 255); between centres the blend of the four around.
TEST_F(TexturedModel, TheDiffuseMapColoursTheFaceAtItsTextureCoordinates) {
    write_picture("picture.bmp");
    write("quad.mtl", "newmtl picture\nKd 1 1 1\nmap_Kd picture.bmp\n");
    make(kTexturedQuad);
    const struct {
        Vec3 p;
        Color expected;
    } cases[] = {
        {{-0.5f, 0.5f, 0}, {255, 0, 0}},   // the top left texel's centre
        {{0.5f, 0.5f, 0}, {0, 255, 0}},
        {{-0.5f, -0.5f, 0}, {0, 0, 255}},  // v = 0.25: the bottom row
        {{0.5f, -0.5f, 0}, {255, 255, 255}},
        {{0, 0.5f, 0}, {127.5f, 127.5f, 0}},  // halfway between red and green
    };
    for (const auto& c : cases) {
        const Color d = diffuse_at(c.p);
        EXPECT_NEAR(d.r, c.expected.r, 0.5f) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(d.g, c.expected.g, 0.5f) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(d.b, c.expected.b, 0.5f) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(mesh_shading.textures.count(), 1);
}

// Two materials naming one picture decode it once; a picture that is not there leaves the
// material's colour, with one warning naming it and the material.
TEST_F(TexturedModel, APictureIsReadOnceAndAMissingOneKeepsTheColour) {
    write_picture("picture.bmp");
    write("quad.mtl", "newmtl picture\nKd 1 1 1\nmap_Kd picture.bmp\nnewmtl again\nKd 1 1 1\nmap_Kd picture.bmp\n"
                      "newmtl lost\nKd 0.5 0.5 0.5\nmap_Kd nowhere.png\n");
    make(std::string(kTexturedQuad) + "usemtl again\nf 1/1 2/2 3/3\nusemtl lost\nf 1/1 2/2 3/3\n", false, 5);
    EXPECT_EQ(mesh_shading.textures.count(), 2);  // the picture, and the place of the missing one
    EXPECT_EQ(mesh_shading.maps.size(), 2u);
    EXPECT_NE(logged.find("nowhere.png' of material lost in quad.mtl not read"), std::string::npos) << logged;
    const size_t last = scene.primitives.size() - 1;
    const PrimitiveBase& lost = *scene.primitives[last];
    Color ambient, diffuse;
    lost.surface_colours({0, 0, 0}, lost.face_at(last), ambient, diffuse);
    EXPECT_EQ(diffuse.r, 127.5f);
}

}  // namespace
