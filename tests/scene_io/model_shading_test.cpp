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
    void make(const std::string& text, bool ball = false) {
        reset_scene();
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
            testing::internal::GetCapturedStdout();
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
};

// Blended vertex normals shade a tessellated ball as the true sphere is shaded, away from
// its outline (where the facets' own outline differs); the facets do not.
TEST_F(ModelShading, SmoothNormalsShadeATessellatedBallAsTheSphere) {
    make("", true);
    const std::vector<uint8_t> sphere = render();
    std::vector<bool> inner(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) {
        const ShadeRecord& r = scene.pixel_records[i];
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
    const auto& t = *static_cast<const Triangle*>(scene.primitives[0]);
    const Vec3 n = t.normal_at({0, 0, 0});
    EXPECT_GT(dot(n, t.normal), 0.9f);
    EXPECT_NEAR(length(n), 1, 1e-5f);
    EXPECT_FALSE(n == t.normal);  // blended, not the facet's
}

// v x y z r g b: the diffuse colour is multiplied by the colours blended across the face.
TEST_F(ModelShading, VertexColoursTintTheFace) {
    make("v -2 -2 0 1 0 0\nv 2 -2 0 0 1 0\nv 0 2 0 0 0 1\nv 9 9 9\nf 3 2 1\n");
    const auto& t = *static_cast<const Triangle*>(scene.primitives[0]);
    Color ambient, diffuse;
    t.surface_colours({-1.9f, -1.9f, 0}, ambient, diffuse);  // beside the red corner
    EXPECT_GT(diffuse.r, 110);
    EXPECT_LT(diffuse.g, 10);
    EXPECT_EQ(ambient.r, 127.5f);  // the ambient colour stays the material's
    t.surface_colours({0, 1.9f, 0}, ambient, diffuse);  // beside the blue corner
    EXPECT_GT(diffuse.b, 110);
    ASSERT_EQ(mesh_shading.colours.size(), 4u);
    EXPECT_EQ(mesh_shading.colours[3].r, 1.0f);  // a vertex without colour is white
}

}  // namespace
