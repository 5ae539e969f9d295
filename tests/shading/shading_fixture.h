#pragma once
// Shared pieces of the shading tests: a flat test surface, a marker shader and a
// fixture that sets up a small empty scene.
#include <gtest/gtest.h>

#include "core/camera.h"
#include "core/scene.h"
#include "geometry/primitive.h"
#include "support/scene_fixture.h"

// The same normal everywhere, so a hand-made record sees a known surface.
class FlatSurface : public PrimitiveBase {
public:
    explicit FlatSurface(Vec3 n) { normal = n; }
    Vec3 normal_at(Vec3) const override { return normal; }
};

// Paints 99 everywhere: shows whether (and how often) a shader called its primitive's own shader.
inline void paint_99(ShadeRecord&, Color& out) { out = {99, 99, 99}; }

inline constexpr Color kUntouched{7, 8, 9};

inline void expect_color(Color c, float r, float g, float b, float tol = 1e-3f) {
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
}

// A set-up scene of the given size with no primitives and no lights, its camera at
// (0, 0, -10) looking at the origin.
class ShadingScene : public ::testing::Test {
protected:
    void SetUp() override { make_scene(16, 16); }
    void TearDown() override { reset_scene(); }
    static void make_scene(int width, int height) {
        reset_scene();
        scene.width = width;
        scene.height = height;
        scene.camera->pos = {0, 0, -10};
        scene.camera->lookat = {0, 0, 0};
        scene.camera->up = {0, 1, 0};
        finish_scene();
    }
};
