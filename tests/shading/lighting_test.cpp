/*
 * Checks phong and shadow_cost against figures worked out by hand. A helper builds each light,
 * fills in its colours and adds it to the global scene, then the shader is called directly on a
 * hand-made record, with no ray traced to find the surface.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/light.h"
#include "shading/lighting.h"
#include "shading/material_shaders.h"
#include "shading/trace.h"
#include "shading_fixture.h"

namespace {

using ShadingLighting = ShadingScene;

PrimitiveBase* light(int32_t type, Vec3 pos) {
    PrimitiveBase* l = make_light(type);
    l->pos = pos;
    l->ambient = l->diffuse = {255, 255, 255};
    l->specular = {500, 500, 500};
    l->radius = 1;
    EXPECT_TRUE(add_light(scene, l));
    return l;
}

TEST_F(ShadingLighting, PhongOfAPointLightStraightAboveTheSurface) {
    FlatSurface surface({0, 1, 0});
    surface.ambient = surface.diffuse = surface.specular = {255, 255, 255};
    surface.spec_alpha = 1;
    ShadeRecord rec;
    rec.prim = &surface;
    rec.hit_point = {1, 2, 3};
    rec.normal = {0, 1, 0};
    rec.dir = {0, -1, 0};

    Color none;
    ShadeRecord copy = rec;
    phong(copy, none);
    expect_color(none, 0, 0, 0, 0);  // no lights: black

    light(kPointLight, {1, 52, 3});
    Color out;
    phong(rec, out);
    // Ambient and diffuse start from 255 x 255 = 65025, specular is 500 x 255 = 127500, and 765 is
    // 3 x 255. The result exceeds 255, so phong itself doesn't clamp; put_pixel does.
    const float expected = (65025 + 65025 * 100.0f / 101 + 127500) / 765;  // about 335.8
    expect_color(out, expected, expected, expected, 0.01f);
    put_pixel(0, 0, out);
    EXPECT_EQ(scene.frame_image[0], 255);
}

TEST_F(ShadingLighting, ShadowCostCountsSamplesOfEachLight) {
    struct Case {
        std::vector<int32_t> lights;
        float grey;
    } cases[] = {
        {{kSphereLight}, 127},               // a fully lit point stops after 100 samples
        {{kSphereLight, kPointLight}, 288},  // 127, then trunc(127 x 1.275) = 161
        {{kPointLight, kInfiniteLight}, 0},
    };
    for (const Case& c : cases) {
        // Starts each case from an empty scene, else the lights of the case before would add to
        // the grey.
        make_scene(4, 4);
        for (int32_t type : c.lights) light(type, {0, 10, 0});
        ShadeRecord rec;
        rec.prim = scene.background;
        Color out;
        shadow_cost(rec, out);
        expect_color(out, c.grey, c.grey, c.grey, 0);
    }
}

}  // namespace
