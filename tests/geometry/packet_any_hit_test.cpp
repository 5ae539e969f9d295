#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "geometry/cylinder.h"
#include "geometry/plane.h"
#include "geometry/sphere.h"
#include "geometry/stack_bvh.h"
#include "geometry/triangle.h"
#include "geometry_helpers.h"

namespace {

// A sphere that counts the tests made on it (and, being a derived kind, is tested through
// its own intersect in the tree's leaves).
struct CountingSphere : Sphere {
    mutable int tests = 0;
    bool intersect(const Ray& ray, HitRecord& hit) const override {
        ++tests;
        return Sphere::intersect(ray, hit);
    }
};

Vec3 random_point(std::mt19937& rng, float half_size) {
    std::uniform_real_distribution<float> u(-half_size, half_size);
    return {u(rng), u(rng), u(rng)};
}

void add_triangle(ObjectList& objects, Vec3 a, Vec3 b, Vec3 c) {
    auto t = std::make_unique<Triangle>();
    t->set_vertices(a, b, c);
    objects.add(std::move(t));
}

// Shadow rays from one point to up to four points, as the lighting prepares them.
struct Packet {
    Ray rays[kRayPacket];
    float distance[kRayPacket];
    int count = 0;
    void add(Vec3 from, Vec3 to) {
        rays[count] = make_ray(from, to - from);
        distance[count] = length(to - from);
        ++count;
    }
};

// The packet answers ray by ray as any_hit, and (unless the rays run along box planes,
// where the slab test turns some rays away that a loop over all objects would let hit)
// as that loop.
void expect_packet_agrees(const StackBVH& bvh, const std::vector<PrimitiveBase*>& list, const Packet& packet,
                          bool against_brute_force = true) {
    const int got = bvh.any_hit_packet(packet.rays, packet.distance, packet.count);
    EXPECT_EQ(got >> packet.count, 0);
    for (int i = 0; i < packet.count; ++i) {
        HitRecord nearest;
        for (const PrimitiveBase* p : list) {
            if (p->intersect(packet.rays[i], nearest)) nearest.prim = p;
        }
        const bool occluded = got >> i & 1;
        EXPECT_EQ(occluded, bvh.any_hit(packet.rays[i], packet.distance[i])) << "ray " << i;
        if (against_brute_force) {
            EXPECT_EQ(occluded, nearest.prim != nullptr && packet.distance[i] > nearest.t) << "ray " << i;
        }
    }
}

// Spheres and triangles around the origin; with unbounded kinds beside the tree if asked.
ObjectList random_scene(std::mt19937& rng, bool unbounded) {
    std::uniform_real_distribution<float> u(0, 1);
    ObjectList objects;
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<Sphere>();
        s->pos = random_point(rng, 10);
        s->radius = 0.2f + 1.2f * u(rng);
        s->update();
        objects.add(std::move(s));
    }
    for (int i = 0; i < 80; ++i) {
        const Vec3 a = random_point(rng, 10);
        add_triangle(objects, a, a + random_point(rng, 2), a + random_point(rng, 2));
    }
    if (unbounded) {
        auto floor = std::make_unique<Plane>();
        floor->pos = {0, -6, 0};
        floor->normal = {0, 1, 0};
        objects.add(std::move(floor));
        auto pillar = std::make_unique<Cylinder>();
        pillar->pos = random_point(rng, 5);
        pillar->normal = {0, 1, 0};
        pillar->radius = 0.5f;
        objects.add(std::move(pillar));
    }
    return objects;
}

// Packets as the area lights make them (points close together, so mostly one octant),
// packets of points anywhere (mixed octants), and partial packets.
TEST(GeometryPacketAnyHit, AgreesWithSingleRaysAndBruteForce) {
    int occluded = 0, total = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        ObjectList objects = random_scene(rng, seed % 2 == 0);
        StackBVH bvh;
        bvh.build(objects.list);
        for (int i = 0; i < 600; ++i) {
            const Vec3 from = random_point(rng, 12);
            const Vec3 light = random_point(rng, 12);
            const float spread = i % 3 == 0 ? 12.0f : 0.8f;
            Packet packet;
            const int count = 1 + i % kRayPacket;
            for (int k = 0; k < count; ++k) {
                packet.add(from, i % 3 == 0 ? random_point(rng, spread) : light + random_point(rng, spread));
            }
            expect_packet_agrees(bvh, objects.list, packet);
            occluded += __builtin_popcount(static_cast<unsigned>(bvh.any_hit_packet(packet.rays, packet.distance, count)));
            total += count;
        }
    }
    // Both answers are well represented.
    EXPECT_GT(occluded, total / 10);
    EXPECT_LT(occluded, total * 9 / 10);
}

// Every lane meets the primitives its own walk meets, no more and no fewer: the packet
// calls each leaf's test as often as the rays one at a time do.
TEST(GeometryPacketAnyHit, TestsTheLeavesEachRayWouldTest) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0, 1);
    ObjectList objects;
    std::vector<CountingSphere*> spheres;
    for (int i = 0; i < 60; ++i) {
        auto s = std::make_unique<CountingSphere>();
        s->pos = random_point(rng, 8);
        s->radius = 0.3f + u(rng);
        s->update();
        spheres.push_back(&objects.add(std::move(s)));
    }
    StackBVH bvh;
    bvh.build(objects.list);
    const auto tests = [&] {
        int sum = 0;
        for (const CountingSphere* s : spheres) sum += s->tests;
        return sum;
    };
    for (int i = 0; i < 300; ++i) {
        const Vec3 from = random_point(rng, 10), light = random_point(rng, 10);
        Packet packet;
        for (int k = 0; k < kRayPacket; ++k) packet.add(from, light + random_point(rng, i % 2 ? 0.5f : 6.0f));
        const int before = tests();
        int one_by_one = 0;
        for (int k = 0; k < packet.count; ++k) one_by_one |= bvh.any_hit(packet.rays[k], packet.distance[k]) << k;
        const int single_tests = tests() - before;
        EXPECT_EQ(bvh.any_hit_packet(packet.rays, packet.distance, packet.count), one_by_one);
        EXPECT_EQ(tests() - before - single_tests, single_tests) << "packet " << i;
    }
}

// Trees deeper than the walk's own stack, rays parallel to the axes (infinite inverse
// directions, -0 components) from points on the boxes' planes, and scenes without a tree.
TEST(GeometryPacketAnyHit, DeepTreesAxisParallelRaysAndEmptyTrees) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 1);
    ObjectList chain;  // triangles spanning the unit cube: a chain of 150 levels
    for (int i = 0; i < 150; ++i) add_triangle(chain, {0, 0, 0}, {1, 1, 1}, {u(rng), u(rng), u(rng)});
    ObjectList grid;  // unit cells on integer planes
    std::uniform_int_distribution<int> cell(-3, 3);
    for (int i = 0; i < 60; ++i) {
        const Vec3 c{static_cast<float>(cell(rng)), static_cast<float>(cell(rng)), static_cast<float>(cell(rng))};
        add_triangle(grid, c, c + Vec3{1, 0, 0}, c + Vec3{0, 1, 1});
    }
    ObjectList floor_only;
    auto floor = std::make_unique<Plane>();
    floor->pos = {0, 0, 0};
    floor->normal = {0, 1, 0};
    floor_only.add(std::move(floor));
    ObjectList nothing;

    for (ObjectList* objects : {&chain, &grid, &floor_only, &nothing}) {
        StackBVH bvh;
        bvh.build(objects->list);
        for (int i = 0; i < 400; ++i) {
            const Vec3 from{static_cast<float>(cell(rng)), static_cast<float>(cell(rng)) + (i % 3 == 0 ? 0.5f : 0),
                            static_cast<float>(cell(rng))};
            Packet packet;
            const Vec3 steps[] = {{4, 0, 0}, {0, -4, 0}, {-0.0f, 0, 3}, {2, 2, 0}, {u(rng), u(rng), u(rng)}};
            for (int k = 0; k < kRayPacket; ++k) packet.add(from, from + steps[(i + k) % 5]);
            expect_packet_agrees(bvh, objects->list, packet, false);
        }
    }
    EXPECT_EQ(StackBVH().any_hit_packet(nullptr, nullptr, 0), 0);
}

}  // namespace
