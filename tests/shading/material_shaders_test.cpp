#include <gtest/gtest.h>

#include <cmath>

#include "geometry/light.h"
#include "shading/material_shaders.h"
#include "shading_fixture.h"

namespace {

using ShadingMaterials = ShadingScene;

// The record keeps a pointer to prim, which must outlive it. Its hit point stays at the default,
// so a test can tell whether a shader moved it.
ShadeRecord record_on(const PrimitiveBase& prim, Vec3 dir) {
    ShadeRecord rec;
    rec.prim = &prim;
    rec.normal = prim.normal_at({});
    rec.dir = normalized(dir);
    return rec;
}

TEST_F(ShadingMaterials, GeneralSeenFromBehindIsBlack) {
    PrimitiveBase* lamp = make_light(kPointLight);
    lamp->pos = {0, 10, 0};
    lamp->ambient = lamp->diffuse = {255, 255, 255};
    add_light(scene, lamp);
    FlatSurface surface({0, 1, 0});
    surface.ambient = surface.diffuse = {200, 200, 200};

    ShadeRecord front = record_on(surface, {1, -1, 0});
    Color lit = kUntouched;
    general(front, lit);
    EXPECT_GT(lit.r, 50);

    // The direction now runs along the normal: their dot product is about +0.71, against -0.71 for
    // the front view.
    ShadeRecord back = record_on(surface, {1, 1, 0});
    Color dark = kUntouched;
    general(back, dark);
    expect_color(dark, 0, 0, 0, 0);
    EXPECT_EQ(back.hit_point, Vec3{});  // stopped before moving off the surface
}

TEST_F(ShadingMaterials, RefractionReplacesTheColourOnlyOnSeeThroughSurfaces) {
    struct Case {
        float trans, refract;
        Color expected;
    } cases[] = {
        {0.5f, 1.5f, {99, 99, 99}},
        {0, 1.5f, kUntouched},  // opaque: not touched
        {0.5f, 0, kUntouched},
    };
    scene.background->shader = paint_99;  // every ray of this empty scene ends in the sky
    for (const Case& c : cases) {
        FlatSurface surface({0, 1, 0});
        surface.trans = c.trans;
        surface.refract = c.refract;
        ShadeRecord rec = record_on(surface, {1, -1, 0});
        Color out = kUntouched;
        refraction(rec, out);
        expect_color(out, c.expected.r, c.expected.g, c.expected.b, 0);
    }
}

// Snell's law both ways through a surface of normal +y: sin(out) = r sin(in), the ray
// going on to the far side of the surface.
TEST_F(ShadingMaterials, RefractDirFollowsSnellsLawEnteringAndLeaving) {
    const float deg = 3.14159265f / 180;
    struct Case {
        const char* what;
        float index, in_degrees;
        bool upward;  // leaving: the ray goes along the outward normal
        float out_degrees;
    } cases[] = {
        {"entering glass at 45 degrees", 1.5f, 45, false, std::asin(std::sin(45 * deg) / 1.5f) / deg},
        {"leaving glass at 30 degrees", 1.5f, 30, true, 48.590378f},
        {"leaving glass just inside the critical angle", 1.5f, 41.5f, true, std::asin(1.5f * std::sin(41.5f * deg)) / deg},
        {"entering index 1 goes straight on", 1, 60, false, 60},
        {"leaving index 1 goes straight on", 1, 60, true, 60},
        {"entering an index below 1 bends away", 0.8f, 30, false, std::asin(std::sin(30 * deg) / 0.8f) / deg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float y = c.upward ? 1.0f : -1.0f;
        const Vec3 d{std::sin(c.in_degrees * deg), y * std::cos(c.in_degrees * deg), 0};
        const Refracted t = refract_dir({0, 1, 0}, d, c.index);
        ASSERT_FALSE(t.total_internal);
        EXPECT_NEAR(length(t.dir), 1, 1e-5f);
        EXPECT_GT(t.dir.x, 0);       // on along the surface, the same way as the ray
        EXPECT_GT(t.dir.y * y, 0);   // through to the far side
        EXPECT_NEAR(std::asin(t.dir.x) / deg, c.out_degrees, 0.01f);
    }
}

// Beyond the critical angle (41.8 degrees for glass, 53.1 entering an index of 0.8) no
// ray leaves: the caller mirrors instead.
TEST_F(ShadingMaterials, RefractDirHasNoRayBeyondTheCriticalAngle) {
    const float deg = 3.14159265f / 180;
    EXPECT_TRUE(refract_dir({0, 1, 0}, {std::sin(42 * deg), std::cos(42 * deg), 0}, 1.5f).total_internal);
    EXPECT_TRUE(refract_dir({0, 1, 0}, {std::sin(54 * deg), -std::cos(54 * deg), 0}, 0.8f).total_internal);
    EXPECT_FALSE(refract_dir({0, 1, 0}, {0, 1, 0}, 1.5f).total_internal);  // along the normal
}

TEST_F(ShadingMaterials, GlossyAveragesWhatItsRaysMeetOnlyWhenReflective) {
    FlatSurface surface({0, 1, 0});
    surface.glossy = 0.3f;
    scene.background->shader = paint_99;
    ShadeRecord rec = record_on(surface, {1, -1, 0});

    Color out = kUntouched;
    glossy(rec, out);
    expect_color(out, kUntouched.r, kUntouched.g, kUntouched.b, 0);  // reflect 0

    surface.reflect = 0.5f;
    // Wherever the scattered rays go they meet the same sky, so the average is 99 whatever their
    // directions.
    glossy(rec, out);
    expect_color(out, 99, 99, 99);
}

}  // namespace
