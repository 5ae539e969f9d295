#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <regex>

#include "geometry/cylinder.h"
#include "geometry/disc.h"
#include "geometry/line_segment.h"
#include "geometry/plane.h"
#include "geometry/rectangle.h"
#include "geometry/sah_tree.h"
#include "geometry/slab_test.h"
#include "geometry/sphere.h"
#include "geometry/stack_bvh.h"
#include "geometry/triangle.h"
#include "geometry_helpers.h"
#include "reference_bvh.h"
#include "support/log_capture.h"

namespace {

std::unique_ptr<Sphere> sphere(Vec3 centre, float radius) {
    auto s = std::make_unique<Sphere>();
    s->pos = centre;
    s->radius = radius;
    s->update();
    return s;
}

std::unique_ptr<Triangle> triangle(Vec3 a, Vec3 b, Vec3 c) {
    auto t = std::make_unique<Triangle>();
    t->set_vertices(a, b, c);
    return t;
}

std::unique_ptr<Plane> plane(Vec3 point, Vec3 normal) {
    auto p = std::make_unique<Plane>();
    p->pos = point;
    p->normal = normal;
    return p;
}

// A sphere that counts the tests made on it.
struct CountingSphere : Sphere {
    mutable int tests = 0;
    bool intersect(const Ray& ray, HitRecord& hit) const override {
        ++tests;
        return Sphere::intersect(ray, hit);
    }
};

// The oracle: every object tested in list order.
HitRecord brute_force(const std::vector<PrimitiveBase*>& list, const Ray& ray) {
    HitRecord hit;
    for (const PrimitiveBase* p : list) {
        if (p->intersect(ray, hit)) hit.prim = p;
    }
    return hit;
}

// The traversal as the plain algorithm states it, over the build's binary tree: every
// node's box tested with the slab test and its early outs when the node is reached, near
// child first. The leaves name entries of list, the list the tree was built from.
HitRecord plain_walk(const SahTree& tree, const std::vector<PrimitiveBase*>& list, const Ray& ray) {
    HitRecord hit;
    for (const PrimitiveBase* p : tree.unbounded) {
        if (p->intersect(ray, hit)) hit.prim = p;
    }
    if (tree.node_count == 0) return hit;
    std::vector<uint32_t> pending{0};
    while (!pending.empty()) {
        const BVHNode& node = tree.nodes[pending.back()];
        pending.pop_back();
        if (!box_test(reinterpret_cast<const float*>(&node), ray, hit.t)) continue;
        if (node.is_leaf) {
            const uint32_t index = tree.leaves[node.ptr].index();
            HitRecord probe = hit;
            probe.face = list[index]->face_at(index);  // the face a mesh's record tests
            if (list[index]->intersect(ray, probe)) hit = probe, hit.prim = list[index];
            continue;
        }
        const uint32_t near = ray.sign[node.axis];
        pending.push_back(node.ptr + 1 - near);
        pending.push_back(node.ptr + near);
    }
    return hit;
}

// Checks closest_hit, and any_hit at distances around the nearest hit, in every width of
// the walks against the expected nearest hit; returns what was hit (or null).
const PrimitiveBase* expect_agreement(const StackBVH& bvh, const HitRecord& expected, const Ray& ray) {
    HitRecord hit;
    at_every_width([&] {
        hit = HitRecord{};
        const bool found = bvh.closest_hit(ray, hit);
        EXPECT_EQ(found, expected.prim != nullptr);
        EXPECT_EQ(hit.prim, expected.prim);
        EXPECT_EQ(hit.t, expected.t);
        if (found) expect_vec(hit.point, ray.origin + ray.dir * hit.t, 0);

        constexpr float kInf = std::numeric_limits<float>::infinity();
        const float t = expected.t;
        for (float limit :
             {t, std::nextafter(t, kInf), 0.5f * t, 7.0f, kInf, std::numeric_limits<float>::quiet_NaN()}) {
            // Occluded exactly when the nearest hit lies strictly in front of the limit.
            EXPECT_EQ(bvh.any_hit(ray, limit), expected.prim != nullptr && limit > t) << "limit " << limit;
        }
    });
    return hit.prim;
}

const PrimitiveBase* expect_agreement(const StackBVH& bvh, const std::vector<PrimitiveBase*>& list,
                                      const Ray& ray) {
    return expect_agreement(bvh, brute_force(list, ray), ray);
}

Vec3 random_point(std::mt19937& rng, float half_size) {
    std::uniform_real_distribution<float> u(-half_size, half_size);
    return {u(rng), u(rng), u(rng)};
}

Vec3 random_direction(std::mt19937& rng) {
    std::normal_distribution<float> n;
    return {n(rng), n(rng), n(rng)};
}

int tree_depth(const SahTree& tree) {
    const BVHNode* nodes = tree.nodes.data();
    int deepest = 0;
    std::vector<std::pair<uint32_t, int>> todo{{0, 0}};
    while (!todo.empty()) {
        auto [index, depth] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, depth);
        if (!nodes[index].is_leaf) {
            todo.push_back({nodes[index].ptr, depth + 1});
            todo.push_back({nodes[index].ptr + 1, depth + 1});
        }
    }
    return deepest;
}

TEST(GeometryBVH, OnePrimitiveIsARootLeaf) {
    ObjectList objects;
    Sphere& s = objects.add(sphere({0, 0, 0}, 1));
    const int saved_level = debug_level;
    debug_level = 3;
    LogCapture capture;
    testing::internal::CaptureStdout();
    StackBVH bvh;
    bvh.build(objects.list);
    const std::string out = testing::internal::GetCapturedStdout();
    debug_level = saved_level;
    EXPECT_EQ(out, "");  // all of it through the log, and no node addresses
    EXPECT_TRUE(std::regex_match(capture.log(), std::regex("BVH node size: 32\n"
                                                           "Building StackBVH of 1 primitives.\n"
                                                           "Created 1 BVH nodes in [0-9]+ms.\n")))
        << capture.log();
    EXPECT_EQ(bvh.node_count(), 1);
    const SahTree tree = build_sah_tree(objects.list);
    ASSERT_EQ(tree.node_count, 1);
    EXPECT_TRUE(tree.nodes[0].is_leaf);
    EXPECT_EQ(objects.list[tree.leaves[tree.nodes[0].ptr].index()], &s);

    HitRecord hit;
    ASSERT_TRUE(bvh.closest_hit(make_ray({0, 0, -5}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.prim, &s);
    EXPECT_FLOAT_EQ(hit.t, 4);
    expect_vec(hit.point, {0, 0, -1});
}

TEST(GeometryBVH, TwoSpheresSplitOnXWithTheLowerOneLeft) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        ObjectList objects;
        Vec3 first{-5, 0, 0}, second{5, 0, 0};
        if (reversed) std::swap(first, second);
        objects.add(sphere(first, 1));
        objects.add(sphere(second, 1));
        StackBVH bvh;
        bvh.build(objects.list);
        ASSERT_EQ(bvh.node_count(), 3);
        const SahTree tree = build_sah_tree(objects.list);
        const BVHNode* nodes = tree.nodes.data();
        EXPECT_FALSE(nodes[0].is_leaf);
        EXPECT_EQ(nodes[0].axis, 0);
        EXPECT_EQ(nodes[0].ptr, 1u);
        ASSERT_TRUE(nodes[1].is_leaf && nodes[2].is_leaf);
        EXPECT_EQ(objects.list[tree.leaves[nodes[1].ptr].index()]->pos.x, -5);
        EXPECT_EQ(objects.list[tree.leaves[nodes[2].ptr].index()]->pos.x, 5);
        expect_vec(bvh.bounds_min, {-6, -1, -1});
        expect_vec(bvh.bounds_max, {6, 1, 1});
    }
}

TEST(GeometryBVH, TraversalTestsOnlyTheBoxesItMust) {
    ObjectList objects;
    CountingSphere* spheres[2];
    for (int i = 0; i < 2; ++i) {
        auto s = std::make_unique<CountingSphere>();
        s->pos = {i ? 5.0f : -5.0f, 0, 0};
        s->radius = 1;
        s->update();
        spheres[i] = &objects.add(std::move(s));
    }
    StackBVH bvh;
    bvh.build(objects.list);

    HitRecord hit;
    hit.t = 50;
    EXPECT_FALSE(bvh.closest_hit(make_ray({0, 5, -5}, {0, 0, 1}), hit));  // misses the root box
    EXPECT_EQ(hit.t, 50);
    EXPECT_EQ(hit.prim, nullptr);
    EXPECT_EQ(spheres[0]->tests + spheres[1]->tests, 0);

    // Along the row in either direction, the near sphere's hit culls the far one's box.
    for (int near : {0, 1}) {
        SCOPED_TRACE(near);
        spheres[0]->tests = spheres[1]->tests = 0;
        const float from = near ? 20.0f : -20.0f;
        hit = {};
        ASSERT_TRUE(bvh.closest_hit(make_ray({from, 0, 0}, {-from, 0, 0}), hit));
        EXPECT_EQ(hit.prim, spheres[near]);
        EXPECT_FLOAT_EQ(hit.t, 14);
        EXPECT_EQ(spheres[near]->tests, 1);
        EXPECT_EQ(spheres[1 - near]->tests, 0);
    }
}

TEST(GeometryBVH, EmptyListAndPlanesOnlyKeepTheEmptyBounds) {
    ObjectList objects;
    StackBVH empty;
    empty.build(objects.list);
    Plane& floor = objects.add(plane({0, -1, 0}, {0, 1, 0}));
    StackBVH planes_only;
    planes_only.build(objects.list);

    for (const StackBVH* bvh : {&empty, &planes_only}) {
        EXPECT_EQ(bvh->node_count(), 0);
        expect_vec(bvh->bounds_min, {1e37f, 1e37f, 1e37f}, 0);
        expect_vec(bvh->bounds_max, {-1e37f, -1e37f, -1e37f}, 0);
        EXPECT_EQ(bvh->diagonal(), 0);
    }
    HitRecord hit;
    EXPECT_FALSE(empty.closest_hit(make_ray({0, 0, 0}, {0, -1, 0}), hit));
    ASSERT_TRUE(planes_only.closest_hit(make_ray({0, 0, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.prim, &floor);
    EXPECT_FLOAT_EQ(hit.t, 1);
}

// Objects that never set their box leave every split with an infinite side: the build
// halves the z order and still records a usable axis.
TEST(GeometryBVH, ObjectsWithoutBoundsTakeTheFallbackSplit) {
    ObjectList objects;
    objects.add(std::make_unique<PrimitiveBase>(kSphere));
    Sphere& ball = objects.add(sphere({0, 0, 3}, 1));
    objects.add(std::make_unique<PrimitiveBase>(kSphere));
    StackBVH bvh;
    bvh.build(objects.list);
    ASSERT_EQ(bvh.node_count(), 5);
    EXPECT_EQ(build_sah_tree(objects.list).nodes[0].axis, 2);
    expect_vec(bvh.bounds_min, {-1, -1, 2});
    for (Vec3 dir : {Vec3{0, 0, 1}, Vec3{0, 0.01f, -1}}) {
        HitRecord hit;
        const Vec3 origin{0, 0, dir.z > 0 ? -5.0f : 10.0f};
        ASSERT_TRUE(bvh.closest_hit(make_ray(origin, dir), hit));
        EXPECT_EQ(hit.prim, &ball);
    }
}

TEST(GeometryBVH, PlaneIsHitBesideTheTreeAndDoesNotWidenTheBounds) {
    ObjectList objects;
    Sphere& ball = objects.add(sphere({0, 0, 0}, 1));
    Plane& floor = objects.add(plane({0, -3, 0}, {0, 1, 0}));
    StackBVH bvh;
    bvh.build(objects.list);
    EXPECT_EQ(bvh.node_count(), 1);
    ASSERT_EQ(bvh.unbounded_prims().size(), 1u);
    EXPECT_EQ(bvh.unbounded_prims()[0], &floor);
    expect_vec(bvh.bounds_min, {-1, -1, -1});
    expect_vec(bvh.bounds_max, {1, 1, 1});

    HitRecord hit;
    ASSERT_TRUE(bvh.closest_hit(make_ray({0, 5, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.prim, &ball);  // in front of the floor
    EXPECT_FLOAT_EQ(hit.t, 4);
    hit = {};
    ASSERT_TRUE(bvh.closest_hit(make_ray({4, 5, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.prim, &floor);
    EXPECT_FLOAT_EQ(hit.t, 8);
    expect_vec(hit.point, {4, -3, 0});
}

TEST(GeometryBVH, DiagonalOfTheSceneBounds) {
    ObjectList objects;
    objects.add(triangle({-1, -2, -3}, {4, 5, 6}, {0, 0, 0}));
    StackBVH bvh;
    bvh.build(objects.list);
    EXPECT_FLOAT_EQ(bvh.diagonal(), std::sqrt(155.0f));
}

TEST(GeometryBVH, AsAPrimitiveItIsTheSceneBox) {
    ObjectList objects;
    objects.add(sphere({1, 1, 1}, 1));
    StackBVH bvh;
    bvh.build(objects.list);  // box (0, 0, 0) to (2, 2, 2)
    expect_vec(bvh.center(), {1, 1, 1});
    expect_vec(bvh.normal_at({2.5f, 1, 1}), {1, 0, 0});
    expect_vec(bvh.normal_at({1, 1, -0.5f}), {0, 0, -1});
    expect_vec(bvh.normal_at({2.5f, 2.5f, -0.5f}), {1, 0, 0});  // +x is tested first
    expect_vec(bvh.normal_at({1.5f, 1.5f, 1}), {0.70710678f, 0.70710678f, 0});  // inside: from the centre
    HitRecord hit;
    hit.t = 10;
    EXPECT_TRUE(bvh.intersect(make_ray({1, 1, 1}, {0, 1, 0}), hit));  // starts inside
    EXPECT_TRUE(bvh.intersect(make_ray({1, 1, -5}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.t, 10);
    hit.t = 4;
    EXPECT_FALSE(bvh.intersect(make_ray({1, 1, -5}, {0, 0, 1}), hit));  // enters at 5
    EXPECT_FALSE(bvh.intersect(make_ray({1, 1, -5}, {0, 0, -1}), hit));
}

// Triangles that all span the unit cube: every split costs the same, so each node splits
// one triangle off and the tree is a chain far deeper than 64.
// Records with equal boxes (duplicate faces) cost the same at every split: the split
// nearest the middle halves them, so the tree is balanced, not a chain, whether the
// passes run in one piece or in parallel chunks (large counts).
TEST(GeometryBVH, EqualBoxesHalveAndAreSearchedCompletely) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    for (int n : {2, 3, 150, 10000}) {
        SCOPED_TRACE(n);
        ObjectList objects;
        // Every box is the unit cube; the centres differ.
        for (int i = 0; i < n; ++i) objects.add(triangle({0, 0, 0}, {1, 1, 1}, {u(rng), u(rng), u(rng)}));
        StackBVH bvh;
        bvh.build(objects.list);
        EXPECT_EQ(bvh.node_count(), 2 * n - 1);
        EXPECT_EQ(tree_depth(build_sah_tree(objects.list)), static_cast<int>(std::ceil(std::log2(n))));
        int hits = 0;
        for (int i = 0; i < 300; ++i) {
            const Vec3 origin = random_point(rng, 3);
            const Ray ray = make_ray(origin, Vec3{u(rng), u(rng), u(rng)} - origin);
            hits += expect_agreement(bvh, objects.list, ray) != nullptr;
        }
        EXPECT_GT(hits, 50);
    }
}

// Concentric spheres: every centre is the same, so the sort keys are all equal.
TEST(GeometryBVH, ManyEqualCentres) {
    ObjectList objects;
    const int n = 2000;
    for (int i = 0; i < n; ++i) objects.add(sphere({1, 2, 3}, 1 + i * 0.01f));
    StackBVH bvh;
    bvh.build(objects.list);
    EXPECT_EQ(bvh.node_count(), 2 * n - 1);
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        const Ray ray = make_ray(Vec3{1, 2, 3} + random_point(rng, 30), random_direction(rng));
        expect_agreement(bvh, objects.list, ray);
    }
}

TEST(GeometryBVH, NaNCoordinatesDoNotBreakTheBuild) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 rng(5);
    ObjectList objects;
    for (int i = 0; i < 60; ++i) {
        Vec3 centre = random_point(rng, 10);
        if (i % 3 == 0) centre.y = kNaN;
        objects.add(sphere(centre, 1));
        if (i % 5 == 0) objects.add(triangle(centre, {kNaN, 0, 0}, {0, 0, 0}));
    }
    StackBVH bvh;
    bvh.build(objects.list);
    EXPECT_EQ(bvh.node_count(), 2 * static_cast<int>(objects.list.size()) - 1);
    EXPECT_FALSE(std::isnan(bvh.diagonal()));
    for (int i = 0; i < 300; ++i) {
        expect_agreement(bvh, objects.list, make_ray(random_point(rng, 15), random_direction(rng)));
    }
}

// A coarse grid of centres, so that equal keys on one axis are common.
void add_grid_scene(ObjectList& objects, int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    const float cells = std::cbrt(static_cast<float>(count)) * 1.5f;
    for (int i = 0; i < count; ++i) {
        const Vec3 c{std::floor(u(rng) * cells), std::floor(u(rng) * cells), u(rng) * cells};
        if (i % 2) {
            objects.add(sphere(c, 0.1f + u(rng)));
        } else {
            objects.add(triangle(c, c + random_point(rng, 1), c + random_point(rng, 1)));
        }
    }
}

// The tree of built (the list it was built from) against the plain build's over bounded.
void expect_same_tree(const SahTree& tree, const std::vector<PrimitiveBase*>& built, const ReferenceTree& expected,
                      const std::vector<PrimitiveBase*>& bounded) {
    ASSERT_EQ(tree.node_count, static_cast<int>(expected.nodes.size()));
    for (size_t i = 0; i < expected.nodes.size(); ++i) {
        SCOPED_TRACE(i);
        const BVHNode& got = tree.nodes[i];
        const BVHNode& want = expected.nodes[i];
        ASSERT_EQ(got.is_leaf, want.is_leaf);
        if (want.is_leaf) {
            ASSERT_EQ(built[tree.leaves[got.ptr].index()], bounded[want.ptr]);
        } else {
            ASSERT_EQ(got.ptr, want.ptr);
        }
        ASSERT_EQ(got.axis, want.axis);
        ASSERT_EQ(got.bounds_min, want.bounds_min);
        ASSERT_EQ(got.bounds_max, want.bounds_max);
    }
}

// Small trees, and one large enough for the passes that run in parallel chunks and for
// subtrees built as parallel tasks: with one thread, three or all, the tree is the same,
// node for node and bit for bit, and it is the tree of the plain build over the bounded
// objects (those without bounds among them). Planes among them stay beside the tree, in
// list order.
TEST(GeometryBVH, BuildMakesTheTreeThePlainSahBuildMakes) {
    const int all_threads = omp_get_max_threads();
    for (int count : {2, 3, 150, 30000}) {
        SCOPED_TRACE(count);
        ObjectList objects;
        add_grid_scene(objects, count, static_cast<uint32_t>(count));
        // Duplicates of some objects, so that equal costs are common too, and objects
        // without bounds (the empty box), which sort first on every axis.
        for (int i = 0; i < count / 2; ++i) objects.add(triangle({0, 0, 0}, {1, 2, 0}, {2, 0, 1}));
        for (int i = 0; i < count / 40; ++i) objects.add(std::make_unique<PrimitiveBase>(kSphere)).pos = {-5, -5, -5};
        const std::vector<PrimitiveBase*> bounded = objects.list;
        const ReferenceTree expected(bounded);
        std::vector<PrimitiveBase*> list = bounded;
        std::vector<const PrimitiveBase*> planes;
        for (size_t at : {size_t{0}, list.size() / 2, list.size()}) {
            planes.push_back(&objects.add(plane({0, -1, 0}, {0, 1, 0})));
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at + planes.size() - 1), objects.list.back());
        }
        omp_set_num_threads(1);
        const SahTree alone = build_sah_tree(list);
        expect_same_tree(alone, list, expected, bounded);
        EXPECT_EQ(alone.unbounded, planes);
        for (int threads : {3, all_threads}) {
            SCOPED_TRACE(threads);
            omp_set_num_threads(threads);
            const SahTree together = build_sah_tree(list);
            expect_same_tree(together, list, expected, bounded);
            EXPECT_EQ(together.unbounded, planes);
            for (size_t i = 0; i < expected.nodes.size(); ++i) {
                const BVHNode &a = alone.nodes[i], &b = together.nodes[i];
                ASSERT_EQ(std::memcmp(&a.bounds_min, &b.bounds_min, sizeof(Vec3)), 0) << i;
                ASSERT_EQ(std::memcmp(&a.bounds_max, &b.bounds_max, sizeof(Vec3)), 0) << i;
            }
            // The walks' structures, made on all threads for a tree this large.
            StackBVH bvh;
            bvh.build(list);
            EXPECT_EQ(bvh.node_count(), together.node_count);
            EXPECT_EQ(bvh.unbounded_prims(), planes);
            std::mt19937 rng(static_cast<uint32_t>(count + threads));
            for (int i = 0; i < 200; ++i) {
                const Ray ray = make_ray(random_point(rng, 12), random_direction(rng));
                expect_agreement(bvh, plain_walk(together, list, ray), ray);
            }
        }
        omp_set_num_threads(all_threads);
    }
}

// Axis-parallel rays from points on the boxes' planes: a zero direction component makes
// the inverse direction infinite and the slab distances on those planes NaN, and the slab
// test then turns boxes away that the ray only grazes. The traversal must decide each box
// exactly as that test does.
TEST(GeometryBVH, AxisParallelRaysOnBoxPlanesFollowTheSlabTest) {
    ObjectList objects;
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> cell(-4, 4);
    for (int i = 0; i < 60; ++i) {
        const Vec3 c{static_cast<float>(cell(rng)), static_cast<float>(cell(rng)), static_cast<float>(cell(rng))};
        if (i % 2) {
            objects.add(sphere(c, 1));
        } else {
            objects.add(triangle(c, c + Vec3{1, 0, 0}, c + Vec3{0, 1, 1}));
        }
    }
    StackBVH bvh;
    bvh.build(objects.list);
    const SahTree tree = build_sah_tree(objects.list);
    const Vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
                               {1, 1, 0}, {0, -1, 1}, {-1, 0, -1}, {-0.0f, 1, 0}, {0, -0.0f, -1}};
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        const Vec3 origin{static_cast<float>(cell(rng)), static_cast<float>(cell(rng)) + (i % 3 == 0 ? 0.5f : 0.0f),
                          static_cast<float>(cell(rng) * 2)};
        for (Vec3 dir : directions) {
            const Ray ray = make_ray(origin, dir);
            hits += expect_agreement(bvh, plain_walk(tree, objects.list, ray), ray) != nullptr;
        }
    }
    EXPECT_GT(hits, 500);
}

// Among equal distances the walk keeps the first primitive met, so the order of the
// leaves decides: at a mesh whose triangles share edges and vertices (with duplicates
// among them), rays through its vertices and edges from eyes in every octant must keep
// what the plain walk keeps, as must rays into a chain of 150 levels (a walk deeper than
// its own stack).
TEST(GeometryBVH, TiesAndDeepChainsKeepThePlainWalksHit) {
    constexpr int kCells = 8;
    const auto vertex = [](float i, float j) { return Vec3{i, j, 0.25f * std::fmod(i * 7 + j * 3, 4.0f)}; };
    ObjectList mesh;
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            mesh.add(triangle(vertex(x, y), vertex(x + 1, y), vertex(x + 1, y + 1)));
            mesh.add(triangle(vertex(x, y), vertex(x + 1, y + 1), vertex(x, y + 1)));
            if ((i + j) % 5 == 0) mesh.add(triangle(vertex(x, y), vertex(x + 1, y), vertex(x + 1, y + 1)));
        }
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 1);
    ObjectList chain;
    for (int i = 0; i < 150; ++i) chain.add(triangle({0, 0, 0}, {1, 1, 1}, {u(rng), u(rng), u(rng)}));

    int ties = 0;
    for (ObjectList* objects : {&mesh, &chain}) {
        StackBVH bvh;
        bvh.build(objects->list);
        const SahTree tree = build_sah_tree(objects->list);
        for (int eye = 0; eye < 8; ++eye) {
            const Vec3 from{eye & 1 ? -3.0f : 11.0f, eye & 2 ? -2.0f : 10.0f, eye & 4 ? -6.0f : 7.0f};
            for (int i = 0; i <= 2 * kCells; ++i) {
                for (int j = 0; j <= 2 * kCells; ++j) {
                    const Vec3 target = objects == &mesh ? vertex(0.5f * i, 0.5f * j)
                                                         : Vec3{u(rng), u(rng), u(rng)};
                    const Ray ray = make_ray(from, target - from);
                    const HitRecord expected = plain_walk(tree, objects->list, ray);
                    expect_agreement(bvh, expected, ray);
                    int at_that_distance = 0;
                    for (const PrimitiveBase* p : objects->list) {
                        HitRecord h;
                        at_that_distance += p->intersect(ray, h) && h.t == expected.t;
                    }
                    ties += at_that_distance > 1;
                }
            }
        }
    }
    EXPECT_GT(ties, 100);  // the rays really meet ties
}

// Random scenes of every kind: closest_hit must find exactly what a loop over all
// objects finds, in object and distance.
TEST(GeometryBVH, RandomScenesAgreeWithBruteForce) {
    int hits_by_kind[16] = {};
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0, 1);
        ObjectList objects;
        for (int i = 0; i < 40; ++i) objects.add(sphere(random_point(rng, 10), 0.2f + 1.5f * u(rng)));
        for (int i = 0; i < 60; ++i) {
            const Vec3 a = random_point(rng, 10);
            Triangle& t = objects.add(triangle(a, a + random_point(rng, 2), a + random_point(rng, 2)));
            // Normals that are not the corners' facet normal: the triangle's own test decides.
            if (i % 10 == 0) t.normal = -t.normal;
            if (i % 10 == 5) t.normal = t.normal * 2;
        }
        for (int i = 0; i < 10; ++i) {
            auto disc = std::make_unique<Disc>();
            disc->pos = random_point(rng, 10);
            disc->normal = random_direction(rng);
            disc->radius = 0.5f + u(rng);
            disc->update();
            objects.add(std::move(disc));

            auto rect = std::make_unique<Rectangle>();
            rect->pos = random_point(rng, 10);
            rect->normal = random_direction(rng);
            rect->up_vector = random_direction(rng);
            rect->extent_up = 0.5f + u(rng);
            rect->extent_side = 0.5f + u(rng);
            rect->update();
            objects.add(std::move(rect));
        }
        if (seed >= 3) {
            objects.add(plane(random_point(rng, 10), random_direction(rng)));
            auto cyl = std::make_unique<Cylinder>();
            cyl->pos = random_point(rng, 10);
            cyl->normal = normalized(random_direction(rng));
            cyl->radius = 0.3f;
            objects.add(std::move(cyl));
            auto seg = std::make_unique<LineSegment>();
            seg->pos = random_point(rng, 10);
            seg->normal = random_point(rng, 10);
            seg->update();
            objects.add(std::move(seg));
        }
        StackBVH bvh;
        bvh.build(objects.list);
        EXPECT_EQ(bvh.node_count(), 2 * (static_cast<int>(objects.list.size() - bvh.unbounded_prims().size())) - 1);

        for (int i = 0; i < 1000; ++i) {
            const Ray ray = make_ray(random_point(rng, 15), random_direction(rng));
            if (const PrimitiveBase* p = expect_agreement(bvh, objects.list, ray)) ++hits_by_kind[p->type];
        }
    }
    for (int kind : {kSphere, kTriangle, kDisc, kRectangle, kPlane, kCylinder}) {
        EXPECT_GT(hits_by_kind[kind], 0) << "kind " << kind;
    }
}

}  // namespace

namespace {

// A direction component of -0 has the inverse -inf: the ray must still find what lies
// straight ahead of it, as brute force does.
TEST(GeometryBVH, NegativeZeroDirectionsStillHit) {
    ObjectList objects;
    objects.add(sphere({0, 5, 0}, 1));
    objects.add(sphere({3, 0, 0}, 1));
    StackBVH bvh;
    bvh.build(objects.list);
    for (Vec3 dir : {Vec3{-0.0f, 1, 0}, Vec3{-0.0f, 1, -0.0f}, Vec3{0, 1, -0.0f}}) {
        const PrimitiveBase* hit = expect_agreement(bvh, objects.list, make_ray({0, 0, 0}, dir));
        EXPECT_EQ(hit, objects.list[0]);
    }
}

}  // namespace
