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

// The nearest hits of a packet, each search started from its own limit.
struct PacketHits {
    HitRecord hits[kRayPacket];
    int found = 0;
    PacketHits(const StackBVH& bvh, const Packet& packet, const float* limits = nullptr) {
        for (int i = 0; i < packet.count && limits; ++i) hits[i].t = limits[i];
        found = bvh.closest_hit_packet(packet.rays, hits, packet.count);
    }
};

// closest_hit_packet leaves each ray's record exactly as closest_hit does: the same
// primitive, bit for bit the same distance and point, even among equal distances.
void expect_nearest_agrees(const StackBVH& bvh, const Packet& packet, const float* limits = nullptr) {
    const PacketHits got(bvh, packet, limits);
    EXPECT_EQ(got.found >> packet.count, 0);
    for (int i = 0; i < packet.count; ++i) {
        HitRecord single;
        if (limits) single.t = limits[i];
        EXPECT_EQ(got.found >> i & 1, bvh.closest_hit(packet.rays[i], single)) << "ray " << i;
        EXPECT_EQ(got.hits[i].prim, single.prim) << "ray " << i;
        EXPECT_EQ(got.hits[i].t, single.t) << "ray " << i;
        EXPECT_EQ(got.hits[i].point, single.point) << "ray " << i;
    }
}

// The packet answers ray by ray as any_hit and closest_hit, and (unless the rays run
// along box planes, where the slab test turns some rays away that a loop over all objects
// would let hit) as that loop.
void expect_packet_agrees(const StackBVH& bvh, const std::vector<PrimitiveBase*>& list, const Packet& packet,
                          bool against_brute_force = true) {
    const int got = bvh.any_hit_packet(packet.rays, packet.distance, packet.count);
    EXPECT_EQ(got >> packet.count, 0);
    expect_nearest_agrees(bvh, packet);
    expect_nearest_agrees(bvh, packet, packet.distance);
    const PacketHits nearest_found(bvh, packet);
    for (int i = 0; i < packet.count; ++i) {
        HitRecord nearest;
        for (const PrimitiveBase* p : list) {
            if (p->intersect(packet.rays[i], nearest)) nearest.prim = p;
        }
        const bool occluded = got >> i & 1;
        EXPECT_EQ(occluded, bvh.any_hit(packet.rays[i], packet.distance[i])) << "ray " << i;
        if (against_brute_force) {
            EXPECT_EQ(occluded, nearest.prim != nullptr && packet.distance[i] > nearest.t) << "ray " << i;
            EXPECT_EQ(nearest_found.hits[i].t, nearest.t) << "ray " << i;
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
    at_every_width([&] {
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
                const int got = bvh.any_hit_packet(packet.rays, packet.distance, count);
                occluded += __builtin_popcount(static_cast<unsigned>(got));
                total += count;
            }
        }
        // Both answers are well represented.
        EXPECT_GT(occluded, total / 10);
        EXPECT_LT(occluded, total * 9 / 10);
    });
}

// Every lane meets the primitives its own walk meets, no more and no fewer: both packet
// walks call each leaf's test as often as the rays one at a time do.
TEST(GeometryPacketAnyHit, TestsTheLeavesEachRayWouldTest) {
    at_every_width([&] {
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

            const int before_nearest = tests();
            for (int k = 0; k < packet.count; ++k) {
                HitRecord hit;
                bvh.closest_hit(packet.rays[k], hit);
            }
            const int single_nearest = tests() - before_nearest;
            const PacketHits nearest(bvh, packet);
            EXPECT_EQ(tests() - before_nearest - single_nearest, single_nearest) << "packet " << i;
        }
    });
}

// Trees deeper than the walk's own stack, rays parallel to the axes (infinite inverse
// directions, -0 components) from points on the boxes' planes, scenes without a tree, and
// trees that are one block.
TEST(GeometryPacketAnyHit, DeepTreesAxisParallelRaysAndEmptyTrees) {
    at_every_width([&] {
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
        // Trees of two to four triangles, each one block: the packets' tree is one leaf.
        ObjectList few[3];
        for (int n = 2; n <= 4; ++n) {
            for (int i = 0; i < n; ++i) add_triangle(few[n - 2], {0, 0, 0}, {1, 1, 1}, {u(rng), u(rng), u(rng)});
        }

        for (ObjectList* objects : {&chain, &grid, &floor_only, &nothing, &few[0], &few[1], &few[2]}) {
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
        EXPECT_EQ(StackBVH().closest_hit_packet(nullptr, nullptr, 0), 0);
    });
}

}  // namespace

namespace {

// Primary rays of neighbouring pixels at a mesh whose triangles share edges and vertices,
// with duplicate and degenerate triangles among them: rays through the shared vertices
// and edges meet several triangles at exactly the same distance, and each ray of a packet
// must keep the one its own walk keeps. The camera sits inside the mesh's box too, so
// that rows run across octants.
TEST(GeometryPacketClosestHit, TiesOnSharedEdgesVerticesAndDuplicates) {
    at_every_width([&] {
        ObjectList mesh;
        constexpr int kCells = 6;
        const auto vertex = [](int i, int j) {
            return Vec3{static_cast<float>(i), static_cast<float>(j), 0.25f * static_cast<float>((i * 7 + j * 3) % 4)};
        };
        for (int i = 0; i < kCells; ++i) {
            for (int j = 0; j < kCells; ++j) {
                add_triangle(mesh, vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1));
                add_triangle(mesh, vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1));
                if ((i + j) % 5 == 0) add_triangle(mesh, vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1));
                if ((i + j) % 7 == 0) add_triangle(mesh, vertex(i, j), vertex(i + 1, j + 1), vertex(i + 1, j + 1));
            }
        }
        StackBVH bvh;
        bvh.build(mesh.list);
        const Vec3 eyes[] = {{3, 3, -8}, {-2, 7, -5}, {3, 3, 0.3f}};
        int ties = 0;
        for (const Vec3 eye : eyes) {
            for (int j = 0; j <= kCells; ++j) {
                for (int first = -1; first <= kCells; first += 2) {
                    // Four neighbouring pixels: exactly through the vertices of row j, and
                    // half-way through the edges between them; the last packet of a row partial.
                    for (float step : {1.0f, 0.5f}) {
                        Packet packet;
                        for (int k = 0; k < kRayPacket && first + k * step <= kCells; ++k) {
                            const float i = first + k * step;
                            const float height = 0.25f * static_cast<float>((static_cast<int>(i) * 7 + j * 3) % 4);
                            const Vec3 target{i, static_cast<float>(j), height};
                            packet.add(eye, target);
                        }
                        expect_nearest_agrees(bvh, packet);
                        const PacketHits got(bvh, packet);
                        for (int k = 0; k < packet.count; ++k) {
                            int at_that_distance = 0;
                            for (const PrimitiveBase* p : mesh.list) {
                                HitRecord h;
                                at_that_distance += p->intersect(packet.rays[k], h) && h.t == got.hits[k].t;
                            }
                            ties += at_that_distance > 1;
                        }
                    }
                }
            }
        }
        EXPECT_GT(ties, 20);  // the rays really meet ties
    });
}

}  // namespace
