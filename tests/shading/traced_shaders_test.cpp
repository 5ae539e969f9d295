// The shaders whose rays go on into the scene: what they show of it, and what they cost.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "core/random.h"
#include "core/ray.h"
#include "engines/render_engine.h"
#include "geometry/light.h"
#include "geometry/plane.h"
#include "geometry/sphere.h"
#include "geometry/stack_bvh.h"
#include "shading/background_shaders.h"
#include "shading/filter_shaders.h"
#include "shading/lighting.h"
#include "shading/material_shaders.h"
#include "shading/trace.h"
#include "shading_fixture.h"

namespace {

void paint_red(ShadeRecord&, Color& out) { out = {255, 0, 0}; }
void paint_green(ShadeRecord&, Color& out) { out = {0, 255, 0}; }
void paint_ochre(ShadeRecord&, Color& out) { out = {210, 120, 30}; }

std::atomic<int> wall_calls{0};
void counted_wall(ShadeRecord&, Color& out) {
    ++wall_calls;
    out = {0, 0, 200};
}

// The camera at (0, 0, -10) looks along +z at the origin: objects are placed on that axis.
class TracedShaders : public ShadingScene {
protected:
    static Sphere* add_sphere(Vec3 pos, float radius, ShaderFn shader) {
        auto* s = new Sphere();
        s->pos = pos;
        s->radius = radius;
        s->shader = shader;
        s->update();
        add_primitive(s);
        return s;
    }
    static Plane* add_plane(Vec3 pos, Vec3 normal, ShaderFn shader) {
        auto* p = new Plane();
        p->pos = pos;
        p->normal = normal;
        p->shader = shader;
        add_primitive(p);
        return p;
    }
    // What trace_pixel would write for pixel (x, y), before clamping.
    static Color shade_pixel(float x, float y) {
        Ray ray;
        ray.origin = scene.camera->pos;
        prepare_ray(ray, primary_direction(*scene.camera, x, y));
        HitRecord hit;
        const bool found = scene.accelerator->closest_hit(ray, hit);
        ShadeRecord rec;
        rec.prim = found ? hit.prim : scene.background;
        rec.hit_point = found ? hit.point : Vec3{};
        rec.dir = ray.dir;
        Color out;
        rec.prim->shader(rec, out);
        return out;
    }
    static Color centre() { return shade_pixel(8, 8); }
};

// A see-through object on the axis, as the object's own shader, in front of a painted wall.
TEST_F(TracedShaders, SeeThroughShadersShowWhatLiesBehind) {
    struct Case {
        const char* name;
        ShaderFn shader;
        bool sphere;  // else a pane: a plane across the axis
        float trans, refract;
        ShaderFn wall;
        Color expected;
    } cases[] = {
        {"glass sphere", refraction, true, 0.9f, 1.5f, paint_red, {255, 0, 0}},
        {"pane", transparency, false, 0.5f, 0, paint_green, {0, 255, 0}},
        {"transparent sphere", transparency, true, 0.5f, 0, paint_green, {0, 255, 0}},
        {"bwfilter", bwfilter, true, 0, 0, paint_ochre, {120, 120, 120}},
        {"lensfilter", lensfilter, false, 0, 0, paint_red, {255, 0, 0}},
        {"sinfilter", sinfilter, true, 0, 0, paint_red, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_scene(16, 16);
        add_plane({0, 0, 8}, {0, 0, -1}, c.wall);
        PrimitiveBase* front = c.sphere ? static_cast<PrimitiveBase*>(add_sphere({}, 2, c.shader))
                                        : add_plane({0, 0, -2}, {0, 0, -1}, c.shader);
        front->trans = c.trans;
        front->refract = c.refract;
        finish_scene();
        expect_color(centre(), c.expected.r, c.expected.g, c.expected.b, 0.01f);
    }
}

// A wall of two colours, red above y = 0 and green below, and a blue sky.
void paint_halves(ShadeRecord& rec, Color& out) { out = rec.hit_point.y > 0 ? Color{255, 0, 0} : Color{0, 255, 0}; }
void paint_blue(ShadeRecord&, Color& out) { out = {0, 0, 255}; }
bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A glass ball before the two-coloured wall, and what each pixel of its disc shows.
class BallLens : public TracedShaders {
protected:
    static constexpr int kSide = 64;
    static void make_lens_scene(float index) {
        make_scene(kSide, kSide);
        add_plane({0, 0, 8}, {0, 0, -1}, paint_halves);
        Sphere* ball = add_sphere({}, 2, refraction);
        ball->trans = 1;
        ball->refract = index;
        scene.background->shader = paint_blue;
        finish_scene();
    }
    static bool on_ball(int x, int y) {
        Ray ray;
        ray.origin = scene.camera->pos;
        prepare_ray(ray, primary_direction(*scene.camera, static_cast<float>(x), static_cast<float>(y)));
        HitRecord hit;
        return scene.accelerator->closest_hit(ray, hit) && hit.prim->shader == refraction;
    }
};

// A ball lens of index 1.5 turns the wall upside down over its whole disc: above its
// centre the wall's lower colour, below it the upper one (rays bent past the wall at the
// rim meet the sky).
TEST_F(BallLens, GlassBallShowsTheWallInvertedOverItsWholeDisc) {
    make_lens_scene(1.5f);
    int disc = 0, upright = 0, inverted = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (!on_ball(x, y) || y == kSide / 2) continue;
            ++disc;
            const Color c = shade_pixel(static_cast<float>(x), static_cast<float>(y));
            const bool above = y < kSide / 2;
            const Color seen_upright = above ? Color{255, 0, 0} : Color{0, 255, 0};
            const Color seen_inverted = above ? Color{0, 255, 0} : Color{255, 0, 0};
            upright += same(c, seen_upright);
            inverted += same(c, seen_inverted);
        }
    ASSERT_GT(disc, 100);
    EXPECT_EQ(upright, 0);
    EXPECT_GT(inverted, disc * 3 / 4);
}

// Index 1 bends nothing: the ball is not there, apart from rounding at the colours' seam.
TEST_F(BallLens, BallOfIndexOneLeavesThePictureAsWithoutIt) {
    make_lens_scene(1);
    int differing = 0, disc = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (!on_ball(x, y)) continue;
            ++disc;
            const Color c = shade_pixel(static_cast<float>(x), static_cast<float>(y));
            const Color without = y < kSide / 2 ? Color{255, 0, 0} : Color{0, 255, 0};
            differing += !same(c, without);
        }
    ASSERT_GT(disc, 100);
    EXPECT_LE(differing, kSide / 8);
}

// A portal restarts the ray at the point held in its ambient colour, aimed at the lookat.
TEST_F(TracedShaders, PortalfilterLooksFromItsOwnPoint) {
    PrimitiveBase* portal = add_plane({0, 0, 0}, {0, 0, -1}, portalfilter);
    portal->ambient = {0, 20, 0};  // above: its ray goes down onto the floor
    add_plane({0, -5, 0}, {0, 1, 0}, paint_green);
    finish_scene();
    expect_color(centre(), 0, 255, 0, 0);
}

// Entering a dense sphere always refracts; inside, a steep ray meets the surface beyond
// the critical angle and takes the mirror ray instead.
TEST_F(TracedShaders, TotalInternalReflectionGivesTheReflectedColour) {
    add_plane({0, -3, 0}, {0, 1, 0}, paint_red);   // below the surface
    add_plane({0, 3, 0}, {0, -1, 0}, paint_green);  // above it, where a refracted ray would go
    finish_scene();
    FlatSurface glass({0, 1, 0});
    glass.trans = 0.5f;
    glass.refract = 1.5f;
    ShadeRecord rec;
    rec.prim = &glass;
    rec.dir = normalized({4, 1, 0});  // leaving at about 76 degrees from the normal
    Color out = kUntouched;
    refraction(rec, out);
    expect_color(out, 255, 0, 0, 0);

    rec = {};
    rec.prim = &glass;
    rec.dir = normalized({0.2f, 1, 0});  // well inside the critical angle: refracted
    out = kUntouched;
    refraction(rec, out);
    expect_color(out, 0, 255, 0, 0);
}

// The glossy sphere at the origin, a green wall to its right: the side facing the wall
// takes its hue, the side facing away the sky.
TEST_F(TracedShaders, GlossySideFacingAnObjectTakesItsHue) {
    Sphere* ball = add_sphere({}, 2, glossy);
    ball->glossy = 0.2f;
    ball->reflect = 0.5f;
    add_plane({6, 0, 0}, {-1, 0, 0}, paint_green);
    scene.background->shader = paint_red;
    finish_scene();
    for (float side : {1.0f, -1.0f}) {
        ShadeRecord rec;
        rec.prim = ball;
        rec.hit_point = {2 * side, 0, 0};
        rec.dir = normalized({-side, 0, 1});  // mirrored to (side, 0, 1)
        Color out;
        glossy(rec, out);
        SCOPED_TRACE(side);
        if (side > 0) {
            EXPECT_GT(out.g, 250);
            EXPECT_LT(out.r, 5);
        } else {
            EXPECT_GT(out.r, 250);
            EXPECT_LT(out.g, 5);
        }
    }
}

// Gloss seen in gloss: only the first glossy bounce takes the full sample loop.
TEST_F(TracedShaders, GlossInGlossCostsOneLoop) {
    // A glossy floor mirrors into a glossy ball above it; what escapes meets a counting sky.
    Plane* floor = add_plane({0, -1, 0}, {0, 1, 0}, glossy);
    Sphere* ball = add_sphere({3, 2, 0}, 1.5f, glossy);
    for (PrimitiveBase* p : {static_cast<PrimitiveBase*>(floor), static_cast<PrimitiveBase*>(ball)})
        p->glossy = 0.3f, p->reflect = 0.5f;
    scene.background->shader = counted_wall;
    scene.max_recurs = 8;
    finish_scene();
    for (int path = 0; path < 2; ++path) {  // a second path starts its own full loop
        wall_calls = 0;
        ShadeRecord rec;
        rec.prim = floor;
        rec.hit_point = {0, -1, 0};
        rec.dir = normalized({1, -1, 0});
        Color out;
        glossy(rec, out);
        // At most 200 samples, each followed by one ray per bounce below: a ball sampled
        // in full at every bounce would send thousands of rays to the sky.
        EXPECT_GT(wall_calls, 30);
        EXPECT_LE(wall_calls, 200);
        EXPECT_GT(out.b, 0);
    }
}

// A wall that draws a random number for its colour where it lies above drawing_above.
float drawing_above = 0;
void drawing_wall(ShadeRecord& rec, Color& out) {
    out = {0, 0, 100};
    if (rec.hit_point.y > drawing_above) out.r = static_cast<float>(rand15() % 256);
}

// glossy's samples drawn and followed one by one, each sample's direction right before
// its ray: the colour that drawing them ahead must keep.
Color glossy_one_by_one(ShadeRecord rec) {
    ensure_normal(rec);
    const float g = rec.prim->glossy;
    const Vec3 r = rec.dir - rec.normal * (2 * dot(rec.dir, rec.normal));
    Color sum;
    float previous = 1e10f;
    int taken = 0;
    for (int k = 1, next_check = 35; k <= max_gloss_samples; ++k) {
        taken = k;
        ShadeRecord child;
        make_child_record(child, rec);
        child.dir.x = r.x - (static_cast<float>(rand15()) * kInvRandMax * g - g / 2);
        child.dir.y = r.y - (static_cast<float>(rand15()) * kInvRandMax * g - g / 2);
        child.dir.z = r.z - (static_cast<float>(rand15()) * kInvRandMax * g - g / 2);
        normalize(child.dir);
        Color sample;
        follow_ray(child, sample);
        sum += sample;
        if (k == next_check) {
            const float m = (sum.r + sum.g + sum.b) / static_cast<float>(k);
            if (m == previous || std::fabs(previous - m) < 0.0001f) break;
            next_check += 35;
            previous = m;
        }
    }
    const float n = static_cast<float>(taken);
    return {sum.r / n, sum.g / n, sum.b / n};
}

// glossy traces its samples ahead in packets, yet gives the colour and leaves the random
// stream as following them one by one does: when no sample's shading draws numbers of its
// own, when some do (the packets end there) and when all do; also where the samples are
// fewer than a packet, or end between the checks.
TEST_F(TracedShaders, GlossySamplesTracedAheadAreTheOneByOneSamples) {
    Sphere* ball = add_sphere({}, 2, glossy);
    ball->glossy = 0.3f;
    ball->reflect = 0.5f;
    add_plane({6, 0, 0}, {-1, 0, 0}, drawing_wall);
    scene.background->shader = paint_red;
    finish_scene();
    const int all_samples = max_gloss_samples;
    for (const int samples : {200, 5, 38}) {
        for (const float above : {100.0f, 0.0f, -100.0f}) {
            SCOPED_TRACE(testing::Message() << samples << " samples, drawing above " << above);
            max_gloss_samples = samples;
            drawing_above = above;
            ShadeRecord rec;
            rec.prim = ball;
            rec.hit_point = {2, 0, 0};
            rec.dir = normalized({-1, 0.2f, 1});  // mirrored towards the wall, some samples past it
            seed_rand15_stream(5, 9);
            ShadeRecord copy = rec;
            Color out;
            glossy(copy, out);
            const RandState after = rand15_state();
            seed_rand15_stream(5, 9);
            const Color expected = glossy_one_by_one(rec);
            EXPECT_EQ(rand15_state(), after);
            EXPECT_EQ(out.r, expected.r);
            EXPECT_EQ(out.g, expected.g);
            EXPECT_EQ(out.b, expected.b);
        }
    }
    max_gloss_samples = all_samples;
}

// As an object's own shader, phong takes the normal itself and lifts the point off the
// surface: every pixel of a sphere's centre or of a wall facing the light is lit beyond
// the ambient product, none left in the wall's own shadow.
TEST_F(TracedShaders, PhongAsOwnShaderLightsTheObject) {
    for (bool sphere : {true, false}) {
        SCOPED_TRACE(sphere ? "sphere" : "wall");
        make_scene(16, 16);
        PrimitiveBase* lamp = make_light(kPointLight);
        lamp->pos = {0, 0, -10};
        lamp->ambient = {40, 40, 40};
        lamp->diffuse = {255, 255, 255};
        add_light(scene, lamp);
        PrimitiveBase* object = sphere ? static_cast<PrimitiveBase*>(add_sphere({}, 2, phong))
                                       : add_plane({0, 0, 3}, {0, 0, -1}, phong);
        object->ambient = object->diffuse = {200, 200, 200};
        finish_scene();
        const float ambient_only = 200.0f * 40 / 765;
        if (sphere) {
            EXPECT_GT(centre().r, ambient_only * 2);
            continue;
        }
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_GT(shade_pixel(static_cast<float>(x), static_cast<float>(y)).r, ambient_only * 2)
                    << x << "," << y;
    }
}

// The material and filter shaders, given a record without normal, store the unit normal
// before they use it; with a normal given they keep it.
TEST_F(TracedShaders, ZeroNormalIsReplacedByTheUnitNormal) {
    const ShaderFn shaders[] = {phong,        reflection, glossy,     refraction,  transparency,
                                bwfilter,     portalfilter, lensfilter, sinfilter};
    Sphere* ball = add_sphere({}, 2, paint_red);
    ball->glossy = ball->reflect = ball->trans = 0.5f;
    ball->refract = 1.5f;
    finish_scene();
    for (ShaderFn shader : shaders) {
        ShadeRecord rec;
        rec.prim = ball;
        rec.hit_point = {0, 0, -2};
        rec.dir = {0, 0, 1};
        Color out;
        shader(rec, out);
        EXPECT_EQ(rec.normal, (Vec3{0, 0, -1}));

        ShadeRecord given = rec;
        given.normal = {0, 0, -3};
        shader(given, out);
        EXPECT_EQ(given.normal, (Vec3{0, 0, -3}));
    }
}

// Settings a scene file can give the see-through and glossy objects, however odd: the
// frame gets defined colours, no NaN, and the render ends.
TEST_F(TracedShaders, OddMaterialsAndDepthsGiveDefinedColours) {
    struct Case {
        const char* name;
        float refract = 1.5f, glossy = 0.2f, trans = 0.9f;
        bool twin = false;          // a second glass sphere in the same place
        bool around_camera = false;  // the glass sphere holds the camera
        int32_t max_recurs = 2;
    } cases[] = {
        {"refract 0", 0},          {"refract 1", 1},       {"refract -1.5", -1.5f},
        {"refract huge", 1e30f},   {"refract tiny", 1e-30f}, {"glossy 0", 1.5f, 0},
        {"glossy huge", 1.5f, 1e30f}, {"trans 1, refract 0", 0, 0.2f, 1},
        {"coincident spheres", 1.5f, 0.2f, 0.9f, true},
        {"around the camera", 1.5f, 0.2f, 0.9f, false, true},
        {"max_recurs 0", 1.5f, 0.2f, 0.9f, false, false, 0},
        {"max_recurs 64", 1.5f, 0.2f, 0.9f, false, false, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_scene(6, 6);
        PrimitiveBase* lamp = make_light(kPointLight);
        lamp->pos = {0, 8, -8};
        lamp->ambient = lamp->diffuse = lamp->specular = {255, 255, 255};
        add_light(scene, lamp);
        add_plane({0, -2, 0}, {0, 1, 0}, general)->reflect = 0.5f;
        for (int i = 0; i < (c.twin ? 2 : 1); ++i) {
            Sphere* glass = add_sphere(c.around_camera ? Vec3{0, 0, -10} : Vec3{-1, 0, 0}, 1.5f, refraction);
            glass->trans = c.trans;
            glass->refract = c.refract;
        }
        Sphere* gloss = add_sphere({1.5f, 0, 1}, 1, glossy);
        gloss->glossy = c.glossy;
        gloss->reflect = 0.5f;
        Sphere* clear = add_sphere({0, 1.5f, 2}, 1, transparency);
        clear->trans = c.trans;
        scene.background->shader = mountains;
        scene.max_recurs = c.max_recurs;
        finish_scene();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const Color col = shade_pixel(static_cast<float>(x), static_cast<float>(y));
                ASSERT_TRUE(std::isfinite(col.r) && std::isfinite(col.g) && std::isfinite(col.b))
                    << x << "," << y << ": " << col.r << " " << col.g << " " << col.b;
            }
        current_engine->render(scene);  // and through the engine, which writes the frame
    }
}

}  // namespace
