#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/camera.h"
#include "core/scene.h"
#include "engines/engine_fixture.h"
#include "engines/engine_frame.h"
#include "engines/raster_engine.h"
#include "geometry/triangle.h"
#include "support/scene_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

class Raster : public EngineTest {
protected:
    void SetUp() override {
        reset_scene();
        scene.width = 64;
        scene.height = 48;
        finish_scene();
    }
    Pixels lit() {
        Pixels p;
        for (int y = 0; y < scene.height; ++y)
            for (int x = 0; x < scene.width; ++x)
                if (image_at(scene, x, y)[0] || image_at(scene, x, y)[1] || image_at(scene, x, y)[2]) p.insert({x, y});
        return p;
    }
    Pixels line(Vec3 a, Vec3 b) {
        scene.frame_image.assign(scene.frame_image.size(), 0);
        Color white{255, 255, 255};
        draw_line(a, b, white);
        return lit();
    }
};

// The stepping as written, on a frame that holds every pixel it reaches.
Pixels reference_line(int ax, int ay, int bx, int by, int width, int height) {
    Pixels p;
    const auto put = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height) p.insert({x, y});
    };
    const float fax = ax, fay = ay, fbx = bx, fby = by;
    if (ax == bx) {
        for (int y = ay; y != by; y += by > ay ? 1 : -1) put(ax, y);
    } else if (ay == by) {
        for (int x = ax; x != bx; x += bx > ax ? 1 : -1) put(x, ay);
    } else {
        const float m = (fay - fby) / (fax - fbx);
        if (-1 <= m && m <= 1) {
            for (int x = ax; x != bx; x += bx > ax ? 1 : -1) put(x, static_cast<int>((x - fax) * m + fay));
        } else {
            for (int y = ay; y != by; y += by > ay ? 1 : -1) put(static_cast<int>((y - fay) * (1 / m) + fax), y);
        }
    }
    return p;
}

TEST_F(Raster, TheEdgesOfATriangleStartAtTheirFirstVertex) {
    scene.width = scene.height = 32;
    finish_scene();
    Pixels top, slope, side;
    for (int x = 10; x < 20; ++x) top.insert({x, 10});
    for (int i = 0; i < 9 + 1; ++i) slope.insert({20 - i, 10 + i});
    for (int y = 20; y > 10; --y) side.insert({10, y});
    EXPECT_EQ(line({10, 10, 0}, {20, 10, 0}), top);
    EXPECT_EQ(line({20.7f, 10.2f, 0}, {10, 20.9f, 0}), slope);  // ends truncated first
    EXPECT_EQ(line({10, 20, 0}, {10, 10, 0}), side);
    EXPECT_TRUE(line({5, 5, 0}, {5, 5, 0}).empty());
}

TEST_F(Raster, ClippedStepsDrawWhatTheFullSteppingDraws) {
    // Ends inside, beside and far beyond the 64 x 48 frame.
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> near(-40, 110), far(-100000, 100000);
    for (int i = 0; i < 400; ++i) {
        auto& d = i % 4 == 3 ? far : near;
        const int ax = d(gen), ay = d(gen), bx = d(gen), by = d(gen);
        ASSERT_EQ(line({float(ax), float(ay), 0}, {float(bx), float(by), 0}),
                  reference_line(ax, ay, bx, by, scene.width, scene.height))
            << ax << "," << ay << " -> " << bx << "," << by;
    }
    // Ends that no integer holds, or no number at all, draw within the frame or nothing.
    EXPECT_LE(line({-1e30f, 10, 0}, {1e30f, 11, 0}).size(), 64u);
    EXPECT_TRUE(line({NAN, 0, 0}, {10, 10, 0}).empty());
    EXPECT_LE(line({INFINITY, 3, 0}, {10, 10, 0}).size(), 64u);
}

// A 64 x 48 frame of one triangle seen by a camera at the origin looking along -z,
// rendered by the raster engine.
const Triangle* render_triangle(Vec3 a, Vec3 b, Vec3 c) {
    reset_scene();
    scene.width = 64;
    scene.height = 48;
    scene.camera->pos = {0, 0, 0};
    scene.camera->lookat = {0, 0, -1};
    scene.camera->up = {0, 1, 0};
    auto* t = new Triangle();
    t->set_vertices(a, b, c);
    t->diffuse = {300, 100, -20};  // clamped by drawing, on a copy
    add_primitive(t);
    finish_scene();
    RasterEngine().render(scene);
    return t;
}

TEST_F(Raster, ProjectsTrianglesThroughTheCameraAndClipsThemAtItsNearPlane) {
    const Triangle* t = render_triangle({0, 0, -5}, {1, 0, -5}, {0, 1, -5});
    EXPECT_TRUE(lit().count({32, 24}));  // (0, 0, -5) at the centre
    EXPECT_EQ(image_at(scene, 32, 24)[0], 255);
    EXPECT_EQ(image_at(scene, 32, 24)[2], 0);
    EXPECT_EQ(t->diffuse.r, 300);

    // Vertices at x = 1, one in front of the camera and one behind it: every edge lies
    // in the plane x = 1, right of the centre. Projected as they are, the one behind
    // would land left of it and draw a mirrored line across the picture.
    render_triangle({1, 0, -2}, {1, 0, 3}, {1, 0.5f, -2});
    Pixels drawn = lit();
    EXPECT_FALSE(drawn.empty());
    for (auto [x, y] : drawn) EXPECT_GE(x, 32) << x << ", " << y;

    render_triangle({0, 0, 5}, {1, 0, 5}, {0, 1, 5});  // wholly behind: nothing
    EXPECT_TRUE(lit().empty());
}

}  // namespace
