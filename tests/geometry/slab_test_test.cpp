// The AVX test passes 32-byte vectors between functions inlined into one AVX2 function.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "geometry/slab_test.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "geometry/stack_bvh.h"
#include "geometry_helpers.h"

namespace {

// The wide node's box test of kWideWidth boxes, for the ray's octant.
template <typename L>
[[gnu::always_inline]] inline int wide_test_in(const Ray& ray, const float (*planes)[kWideWidth], float t_limit,
                                               float* t_enter) {
    const WideRay<L> r(ray);
    switch (ray_octant(ray)) {
    case 0: return wide_test<L, 0>(planes, r, t_limit, t_enter);
    case 1: return wide_test<L, 1>(planes, r, t_limit, t_enter);
    case 2: return wide_test<L, 2>(planes, r, t_limit, t_enter);
    case 3: return wide_test<L, 3>(planes, r, t_limit, t_enter);
    case 4: return wide_test<L, 4>(planes, r, t_limit, t_enter);
    case 5: return wide_test<L, 5>(planes, r, t_limit, t_enter);
    case 6: return wide_test<L, 6>(planes, r, t_limit, t_enter);
    default: return wide_test<L, 7>(planes, r, t_limit, t_enter);
    }
}

#if ORVEX_AVX_WALK
[[gnu::target("avx2"), gnu::flatten]] int avx_wide_test(const Ray& ray, const float (*planes)[kWideWidth],
                                                        float t_limit, float* t_enter) {
    return wide_test_in<AvxLanes>(ray, planes, t_limit, t_enter);
}
#endif

// wide_test in the lanes the walks use now.
int wide_test_for(const Ray& ray, const float (*planes)[kWideWidth], float t_limit, float* t_enter) {
#if ORVEX_AVX_WALK
    if (avx_lanes) return avx_wide_test(ray, planes, t_limit, t_enter);
#endif
    return wide_test_in<SseLanes>(ray, planes, t_limit, t_enter);
}

BVHNode node_of(Vec3 lo, Vec3 hi) {
    BVHNode n;
    n.bounds_min = lo;
    n.bounds_max = hi;
    return n;
}

}  // namespace

// The wide test must answer box for box what the one-box test answers, in every width, and a box that
// passed must pass again at a lower limit exactly when that limit is above its entry
// distance: the traversal relies on both to visit the same leaves. Rays start on box
// planes and run along axes (0 * inf gives NaN in the slab arithmetic), with -0
// components, and boxes are flat, empty or far away.
TEST(GeometrySlabTest, WideTestAgreesWithTheOneBoxTest) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> cell(-3, 3);
    auto coordinate = [&] { return static_cast<float>(cell(rng)); };
    std::vector<BVHNode> boxes = {node_of({-1, -1, -1}, {1, 1, 1}),
                                  node_of({0, 0, 0}, {0, 2, 2}),  // flat in x
                                  node_of({1, 1, 1}, {1, 1, 1}),  // a point
                                  node_of({}, {}),
                                  BVHNode{},  // the empty box
                                  node_of({1e30f, -1, -1}, {2e30f, 1, 1}),
                                  node_of({-3, -3, -3}, {-2, -2, -2})};
    for (int i = 0; i < 60; ++i) {
        Vec3 lo{coordinate(), coordinate(), coordinate()}, hi = lo;
        grow_box(lo, hi, {coordinate(), coordinate(), coordinate()});
        boxes.push_back(node_of(lo, hi));
    }
    const Vec3 directions[] = {{1, 0, 0},    {-1, 0, 0}, {0, 1, 0},      {0, -1, 0},     {0, 0, 1},
                               {0, 0, -1},   {1, 1, 1},  {-1, 2, -3},    {-0.0f, 1, 0},  {0, -0.0f, -1},
                               {-0.0f, -0.0f, 1}, {3, -1, 2}, {-2, -2, 1}, {1, -1, -1}, {-1, 1, 1}};
    const float limits[] = {1e37f, 4, 1, 0.5f, 0, -1};
    int passes = 0;
    alignas(32) float planes[6][kWideWidth];
    at_every_width([&] {
        for (int i = 0; i < 300; ++i) {
            const Vec3 origin{coordinate(), coordinate() + (i % 4 == 0 ? 0.5f : 0.0f), coordinate()};
            for (Vec3 dir : directions) {
                Ray ray;
                ray.origin = origin;
                prepare_ray(ray, dir);
                for (size_t a = 0; a < boxes.size(); a += 3) {
                    const BVHNode* group[kWideWidth];
                    for (size_t k = 0; k < kWideWidth; ++k) {
                        group[k] = &boxes[(a * (2 * k + 1) + k) % boxes.size()];
                        const float* box = reinterpret_cast<const float*>(group[k]);
                        for (int p = 0; p < 6; ++p) planes[p][k] = box[p];
                    }
                    for (float limit : limits) {
                        alignas(32) float t_enter[kWideWidth];
                        const int entered = wide_test_for(ray, planes, limit, t_enter);
                        for (int k = 0; k < kWideWidth; ++k) {
                            const float* box = reinterpret_cast<const float*>(group[k]);
                            const bool expected = box_test(box, ray, limit);
                            ASSERT_EQ((entered >> k & 1) != 0, expected) << "ray " << i << " box " << a << " slot " << k;
                            if (!expected) continue;
                            ++passes;
                            for (float later : limits) {
                                if (later > limit) continue;
                                EXPECT_EQ(later > t_enter[k], box_test(box, ray, later));
                            }
                        }
                    }
                }
            }
        }
    });
    EXPECT_GT(passes, 10000);
}
