#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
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

// A fresh 64 x 48 scene seen by a camera at the origin looking along -z.
void empty_view() {
    reset_scene();
    scene.width = 64;
    scene.height = 48;
    scene.camera->pos = {0, 0, 0};
    scene.camera->lookat = {0, 0, -1};
    scene.camera->up = {0, 1, 0};
}

// A 64 x 48 frame of one triangle seen by a camera at the origin looking along -z,
// rendered by the raster engine.
const Triangle* render_triangle(Vec3 a, Vec3 b, Vec3 c) {
    empty_view();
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

// Triangles of one camera's frame, with corners drawn from a small pool so that triangles
// share vertices, each in its own colour so that the order of overdraw shows: small ones
// in view (a pixel or less, a few pixels), long ones crossing the frame, and ones that
// reach behind the camera or far outside. Rendered with the given threads.
std::vector<uint8_t> render_mesh(int threads, bool in_front_only) {
    empty_view();
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<Vec3> pool;
    for (int i = 0; i < 400; ++i) {
        const float z = in_front_only || i % 9 ? -1 - 4 * (u(gen) + 1) : 3 * u(gen);
        const float spread = i % 13 == 0 ? 400.0f : 1.5f;
        pool.push_back({spread * u(gen) * -z, spread * u(gen) * -z, z});
    }
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    for (int i = 0; i < 3000; ++i) {
        const Vec3 a = pool[pick(gen)];
        // Mostly small: the corners near a, some within a pixel of it.
        const float size = i % 5 == 0 ? 0.5f : i % 2 ? 0.004f : 0.03f;
        const Vec3 b = i % 7 == 0 ? pool[pick(gen)] : a + Vec3{size * u(gen), size * u(gen), 0};
        const Vec3 c = i % 11 == 0 ? pool[pick(gen)] : a + Vec3{size * u(gen), size * u(gen), 0};
        auto* t = new Triangle();
        t->set_vertices(a, b, c);
        t->diffuse = {float(i % 256), float(i / 256 * 20), float(i % 7 * 40)};
        add_primitive(t);
    }
    finish_scene();
    const int all = omp_get_max_threads();
    omp_set_num_threads(threads);
    RasterEngine().render(scene);
    omp_set_num_threads(all);
    return scene.frame_image;
}

// The frame drawn serially, edge by edge in triangle order, with draw_line and the
// engine's matrices; an edge reaching behind the camera is cut at the near plane first.
std::vector<uint8_t> edges_one_by_one() {
    Mat4 proj, view, m;
    projection_matrix(*scene.camera, proj);
    look_at_matrix(*scene.camera, view);
    matrix_multiply(m, proj, view);
    using Clip = std::array<float, 4>;
    const auto clip = [&](Vec3 p) {
        Clip q;
        for (int i = 0; i < 4; ++i) q[i] = m.m[i][0] * p.x + m.m[i][1] * p.y + m.m[i][2] * p.z + m.m[i][3];
        return q;
    };
    const auto cut = [](Clip a, const Clip& b) {
        const float t = (0.1f - a[3]) / (b[3] - a[3]);
        for (int i = 0; i < 4; ++i) a[i] = a[i] + (b[i] - a[i]) * t;
        return a;
    };
    const auto screen = [](const Clip& q) {
        const float f = q[3] == 0 ? 1 : 1 / q[3], w = float(scene.width), h = float(scene.height);
        return Vec3{(q[0] * f + 1) * w * 0.5f, h - (q[1] * f + 1) * h * 0.5f, 0};
    };
    std::fill(scene.frame_image.begin(), scene.frame_image.end(), 0);
    for (const PrimitiveBase* prim : scene.primitives) {
        const auto* t = static_cast<const Triangle*>(prim);
        const Clip v[3] = {clip(t->vertex_a), clip(t->vertex_b), clip(t->vertex_c)};
        for (int e = 0; e < 3; ++e) {
            Clip a = v[e], b = v[(e + 1) % 3];
            if (!(a[3] >= 0.1f) && !(b[3] >= 0.1f)) continue;
            if (a[3] < 0.1f) a = cut(a, b);
            if (b[3] < 0.1f) b = cut(b, a);
            Vec3 from = screen(a), to = screen(b);
            draw_line(from, to, t->diffuse);
        }
    }
    return scene.frame_image;
}

TEST_F(Raster, BandsOfAnyThreadCountDrawWhatTheEdgesDrawnInOrderDraw) {
    const std::vector<uint8_t> in_front = render_mesh(1, true);
    EXPECT_GT(std::count_if(in_front.begin(), in_front.end(), [](uint8_t b) { return b != 0; }), 1000);
    EXPECT_TRUE(in_front == edges_one_by_one());
    for (int threads : {3, 7}) EXPECT_TRUE(render_mesh(threads, true) == in_front) << threads;

    const std::vector<uint8_t> crossing = render_mesh(1, false);
    EXPECT_TRUE(crossing == edges_one_by_one());
    for (int threads : {2, 5, 16}) EXPECT_TRUE(render_mesh(threads, false) == crossing) << threads;
}

}  // namespace
