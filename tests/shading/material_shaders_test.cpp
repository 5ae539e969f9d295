/*
 * Calls the material shaders directly on records made by hand for a flat surface that is never
 * added to the scene. Secondary rays therefore end in the sky, whose shader paints a known colour,
 * while the start colour kUntouched shows when a shader left its output alone.
 */
#include <gtest/gtest.h>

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

TEST_F(ShadingMaterials, RefractionReplacesTheColourWithTheRefractedView) {
    struct Case {
        float trans, refract;
        Vec3 dir;
        Color expected;
    } cases[] = {
        {0.5f, 1, {1, -1, 0}, {99, 99, 99}},     // s = 1: no refracted ray, the mirror ray's sky
        {0.5f, 1.5f, {1, -1, 0}, {99, 99, 99}},  // entering a denser medium always refracts
        {0.5f, 1.5f, {4, 1, 0}, {99, 99, 99}},   // leaving it beyond the critical angle: mirrored
        {0, 1.5f, {1, -1, 0}, kUntouched},       // opaque: not touched
        {0.5f, 0, {1, -1, 0}, kUntouched},
    };
    scene.background->shader = paint_99;  // every ray of this empty scene ends in the sky
    for (const Case& c : cases) {
        FlatSurface surface({0, 1, 0});
        surface.trans = c.trans;
        surface.refract = c.refract;
        // For {4, 1, 0} the sine to the normal is 4 / sqrt(17) = 0.970; times 1.5 that is 1.455,
        // above 1, so no refracted ray exists.
        ShadeRecord rec = record_on(surface, c.dir);
        Color out = kUntouched;
        refraction(rec, out);
        expect_color(out, c.expected.r, c.expected.g, c.expected.b, 0);
    }
}

TEST_F(ShadingMaterials, RefractDirBendsTowardTheNormalOnEntering) {
    const Vec3 d = normalized({1, -1, 0});
    const Refracted t = refract_dir({0, 1, 0}, d, 1.5f);
    EXPECT_EQ(t.f, 0);
    // Snell: sin(out) = sin(45 degrees) / 1.5.
    EXPECT_NEAR(t.dir.x, std::sqrt(0.5f) / 1.5f, 1e-5f);
    // The normal is the y axis, so x is the sine: 0.707 / 1.5 = 0.471. That leaves y at about
    // -0.882, still heading into the surface.
    EXPECT_LT(t.dir.y, 0);
    EXPECT_NEAR(length(t.dir), 1, 1e-5f);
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
