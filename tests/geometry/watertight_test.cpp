// The triangle test is watertight: rays through the edges and vertices that the triangles
// of a closed mesh share hit the mesh, through Triangle::intersect, the accelerator's
// single-ray walks and its packet walks; and what the test found away from edges before
// its edges got their slack it still finds, at the same distance bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/scene.h"
#include "engines/normal_engine.h"
#include "geometry/stack_bvh.h"
#include "geometry/triangle.h"
#include "geometry_helpers.h"
#include "shading/shader_registry.h"
#include "support/scene_fixture.h"

namespace {

// The triangle test as it was before its edges got their slack: the reference for the
// hits that the slack must leave as they were.
bool unslacked_triangle_hit(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, const Ray& ray, HitRecord& hit) {
    float t;
    if (!plane_crossing(a, normal, ray.origin, ray.dir, t)) return false;
    if (!(t > kMinTriangleDistance && t < hit.t)) return false;
    const Vec3 p = ray.origin + ray.dir * t;
    if (dot(normal, cross(b - a, p - a)) < 0) return false;
    if (dot(normal, cross(c - b, p - b)) < 0) return false;
    if (dot(normal, cross(a - c, p - c)) < 0) return false;
    hit.t = t;
    return true;
}

// Double precision, for the exact side of the tests.
struct D3 {
    double x, y, z;
};
D3 wide(Vec3 v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(D3 a) { return std::sqrt(dot(a, a)); }

// Where the ray (as prepared, in floats) meets the triangle with these float corners, in
// double precision: the distance to its plane and how far the crossing lies outside the
// triangle (0 inside). False when the ray runs parallel to the plane.
bool exact_crossing(Vec3 fa, Vec3 fb, Vec3 fc, const Ray& ray, double& t, double& outside) {
    const D3 a = wide(fa), b = wide(fb), c = wide(fc), o = wide(ray.origin), d = wide(ray.dir);
    const D3 n = cross(b - a, c - b);
    const double denom = dot(n, d);
    if (denom == 0 || norm(n) == 0) return false;
    t = dot(a - o, n) / denom;
    const D3 p = o + d * t;
    outside = 0;
    const D3 corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const D3 from = corners[k], u = corners[(k + 1) % 3] - from;
        outside = std::max(outside, -dot(n, cross(u, p - from)) / (norm(n) * norm(u)));
    }
    return true;
}

// A closed mesh: a vertex shared by several faces is one entry, so that neighbours have
// bit for bit the same corners.
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::array<int, 3>> faces;
};

Vec3 narrow(D3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
D3 unit(D3 v) { return v * (1 / norm(v)); }

// An icosahedron split levels times (20 * 4^levels faces), its vertices on the sphere.
Mesh icosphere(int levels, double radius, D3 centre) {
    const double g = (1 + std::sqrt(5.0)) / 2;
    std::vector<D3> v = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                         {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    for (D3& p : v) p = unit(p);
    std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<int, int>, int> middles;
        const auto middle = [&](int a, int b) {
            const auto [it, added] = middles.try_emplace(std::minmax(a, b), static_cast<int>(v.size()));
            if (added) v.push_back(unit((v[a] + v[b]) * 0.5));
            return it->second;
        };
        std::vector<std::array<int, 3>> split;
        for (const auto [a, b, c] : faces) {
            const int ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            split.insert(split.end(), {{a, ab, ca}, {b, bc, ab}, {c, ca, bc}, {ab, bc, ca}});
        }
        faces = split;
    }
    Mesh mesh;
    for (const D3& p : v) mesh.vertices.push_back(narrow(centre + p * radius));
    mesh.faces = faces;
    return mesh;
}

// Rings of segments around the y axis, a fan of thin triangles at each pole:
// 2 * segments * (rings - 1) faces.
Mesh uv_sphere(int segments, int rings, double radius, D3 centre) {
    Mesh mesh;
    const auto add = [&](D3 p) { mesh.vertices.push_back(narrow(centre + p * radius)); };
    add({0, 1, 0});
    for (int r = 1; r < rings; ++r) {
        const double theta = M_PI * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2 * M_PI * s / segments;
            add({std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
        }
    }
    add({0, -1, 0});
    const int south = static_cast<int>(mesh.vertices.size()) - 1;
    const auto at = [&](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
    for (int s = 0; s < segments; ++s) {
        mesh.faces.push_back({0, at(1, s + 1), at(1, s)});
        mesh.faces.push_back({south, at(rings - 1, s), at(rings - 1, s + 1)});
        for (int r = 1; r + 1 < rings; ++r) {
            mesh.faces.push_back({at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            mesh.faces.push_back({at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
    }
    return mesh;
}

// Twelve triangles, each face split along a diagonal.
Mesh cube(float half, Vec3 centre) {
    Mesh mesh;
    for (int i = 0; i < 8; ++i) {
        mesh.vertices.push_back({centre.x + (i & 1 ? half : -half), centre.y + (i & 2 ? half : -half),
                                 centre.z + (i & 4 ? half : -half)});
    }
    mesh.faces = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    return mesh;
}

// A mesh's triangles, their accelerator, and what the checks need to know of its shape.
struct MeshScene {
    const Mesh& mesh;
    ObjectList objects;
    StackBVH bvh;
    std::vector<D3> outward;  // unit normal of each face, pointing away from the centre
    D3 centre{};
    std::vector<float> planes[3];  // the vertices' coordinates by axis: the planes of every box

    explicit MeshScene(const Mesh& m) : mesh(m) {
        for (Vec3 p : m.vertices) centre = centre + wide(p) * (1.0 / m.vertices.size());
        for (const auto [a, b, c] : m.faces) {
            auto tri = std::make_unique<Triangle>();
            tri->set_vertices(m.vertices[a], m.vertices[b], m.vertices[c]);
            objects.add(std::move(tri));
            const D3 va = wide(m.vertices[a]), vb = wide(m.vertices[b]), vc = wide(m.vertices[c]);
            const D3 n = unit(cross(vb - va, vc - vb));
            outward.push_back(dot(n, va - centre) > 0 ? n : n * -1.0);
        }
        bvh.build(objects.list);
        for (Vec3 p : m.vertices) {
            planes[0].push_back(p.x);
            planes[1].push_back(p.y);
            planes[2].push_back(p.z);
        }
    }

    // Whether the ray runs in a box's face plane, at a distance of 0 times 1 / 0 from it.
    bool in_a_box_plane(const Ray& ray) const {
        const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z}, dir[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (dir[axis] == 0 && std::count(planes[axis].begin(), planes[axis].end(), origin[axis]) > 0) return true;
        }
        return false;
    }

    // The nearest crossing of the ray with the mesh, in double precision.
    double exact_nearest(const Ray& ray) const {
        double nearest = INFINITY;
        for (const auto [a, b, c] : mesh.faces) {
            double t, outside;
            if (exact_crossing(mesh.vertices[a], mesh.vertices[b], mesh.vertices[c], ray, t, outside) && t > 0 &&
                outside <= 1e-9 * (1 + t))
                nearest = std::min(nearest, t);
        }
        return nearest;
    }
};

// A point where faces meet (an edge or a vertex, or a few ulps beside one) and the faces.
struct Place {
    Vec3 point;
    std::vector<int> faces;
};

Vec3 nudged(Vec3 p, std::mt19937& rng) {
    std::uniform_int_distribution<int> ulps(-3, 3);
    float c[3] = {p.x, p.y, p.z};
    for (float& v : c) {
        const int steps = ulps(rng);
        for (int i = 0; i < std::abs(steps); ++i) v = std::nextafter(v, steps > 0 ? INFINITY : -INFINITY);
    }
    return {c[0], c[1], c[2]};
}

// Groups of up to kRayPacket places around one shared edge or vertex, as neighbouring
// pixels meet a mesh: on the edge at eight steps (each exactly, then nudged), or on the
// vertex and seven nudged copies of it.
std::vector<std::vector<Place>> shared_places(const Mesh& mesh, std::mt19937& rng) {
    std::map<std::pair<int, int>, std::vector<int>> edges;
    std::vector<std::vector<int>> at_vertex(mesh.vertices.size());
    for (int f = 0; f < static_cast<int>(mesh.faces.size()); ++f) {
        for (int k = 0; k < 3; ++k) {
            const int from = mesh.faces[f][k], to = mesh.faces[f][(k + 1) % 3];
            edges[std::minmax(from, to)].push_back(f);
            at_vertex[from].push_back(f);
        }
    }
    std::vector<std::vector<Place>> groups;
    for (const auto& [edge, faces] : edges) {
        EXPECT_EQ(faces.size(), 2u) << "not a closed mesh";
        const Vec3 from = mesh.vertices[edge.first], to = mesh.vertices[edge.second];
        for (bool nudge : {false, true}) {
            std::vector<Place> group;
            for (int k = 0; k < kRayPacket; ++k) {
                const Vec3 p = from + (to - from) * ((k + 0.5f) / kRayPacket);
                group.push_back({nudge ? nudged(p, rng) : p, faces});
            }
            groups.push_back(group);
        }
    }
    for (size_t v = 0; v < mesh.vertices.size(); ++v) {
        std::vector<Place> group{{mesh.vertices[v], at_vertex[v]}};
        while (group.size() < kRayPacket) group.push_back({nudged(mesh.vertices[v], rng), at_vertex[v]});
        groups.push_back(group);
    }
    return groups;
}

// A packet of rays at the places of one group, each with where it meets the mesh exactly
// and how far from there its hit may lie.
struct AimedRays {
    Ray rays[kRayPacket];
    double exact[kRayPacket];
    float tolerance[kRayPacket];
    int count = 0;
};

std::string describe(const AimedRays& aimed, int i) {
    const Ray& r = aimed.rays[i];
    return testing::PrintToString(std::array{r.origin.x, r.origin.y, r.origin.z}) + " along " +
           testing::PrintToString(std::array{r.dir.x, r.dir.y, r.dir.z}) + ", meeting the mesh at " +
           testing::PrintToString(aimed.exact[i]);
}

// Rays at every group of shared places: along each axis and a few other directions that
// enter the mesh at every face there (not along one of them), from 2.5 and from 1000 away,
// and from the centre out through the places. Every ray must hit near where it meets the
// mesh through Triangle::intersect; the packets returned are the rays of each group that
// the walks must hit too, axis-parallel rays in the boxes' face planes among them.
std::vector<AimedRays> expect_direct_hits(const MeshScene& s, std::mt19937& rng) {
    std::normal_distribution<float> gauss;
    std::vector<AimedRays> walked;
    int rays = 0, axis_parallel = 0, in_box_planes = 0;
    for (const std::vector<Place>& group : shared_places(s.mesh, rng)) {
        const auto least_cosine = [&](Vec3 d) {
            double least = 1;
            for (int f : group[0].faces) least = std::min(least, std::fabs(dot(wide(d), s.outward[f])));
            return least;
        };
        const auto enters = [&](Vec3 d) {
            for (int f : group[0].faces) {
                if (!(dot(wide(d), s.outward[f]) < -0.05)) return false;
            }
            return true;
        };
        std::vector<std::pair<Vec3, float>> aims;  // direction, distance; none for the centre
        std::vector<Vec3> directions;
        for (int axis = 0; axis < 6; ++axis) {
            Vec3 d{};
            (axis < 2 ? d.x : axis < 4 ? d.y : d.z) = axis % 2 ? -1.0f : 1.0f;
            directions.push_back(d);
        }
        for (int i = 0; i < 4; ++i) directions.push_back(normalized({gauss(rng), gauss(rng), gauss(rng)}));
        for (Vec3 d : directions) {
            if (!enters(d)) continue;
            for (float distance : {2.5f, 1000.0f}) aims.push_back({d, distance});
        }
        aims.push_back({});

        for (const auto& [dir, distance] : aims) {
            AimedRays packet;
            for (const Place& place : group) {
                const Vec3 centre = narrow(s.centre);
                const Ray ray =
                    distance > 0 ? make_ray(place.point - dir * distance, dir) : make_ray(centre, place.point - centre);
                const double exact = s.exact_nearest(ray);
                if (!(exact < INFINITY)) {
                    ADD_FAILURE() << "a ray that does not cross the mesh";
                    continue;
                }
                // Near an edge the nearer of two neighbours wins, and either may be met a
                // little off its plane's true crossing: by the rounding of t, and by the
                // ulps of the coordinates over the cosine.
                const float tolerance =
                    static_cast<float>(1e-3 + 1e-4 * exact + 2e-6 * l1_norm(ray.origin) / least_cosine(ray.dir));
                ++rays;
                axis_parallel += (ray.dir.x == 0) + (ray.dir.y == 0) + (ray.dir.z == 0) == 2;
                const int i = packet.count;
                packet.rays[i] = ray;
                packet.exact[i] = exact;
                packet.tolerance[i] = tolerance;
                HitRecord direct;
                for (const PrimitiveBase* p : s.objects.list) p->intersect(ray, direct);
                EXPECT_NEAR(direct.t, exact, tolerance) << "Triangle::intersect, ray from " << describe(packet, i);
                in_box_planes += s.in_a_box_plane(ray);
                ++packet.count;
            }
            if (packet.count > 0) walked.push_back(packet);
        }
    }
    // The rays really run along the axes (on the spheres, some of them in the boxes' face planes).
    EXPECT_GT(axis_parallel, rays / 20);
    (void)in_box_planes;
    return walked;
}

// closest_hit and any_hit for each ray, and the packet walks for each packet, which must
// leave each ray's record exactly as closest_hit does.
void expect_walked_hits(const StackBVH& bvh, const std::vector<AimedRays>& packets) {
    for (const AimedRays& packet : packets) {
        float reach[kRayPacket];
        HitRecord singles[kRayPacket];
        for (int i = 0; i < packet.count; ++i) {
            reach[i] = static_cast<float>(packet.exact[i]) + packet.tolerance[i];
            EXPECT_TRUE(bvh.closest_hit(packet.rays[i], singles[i])) << describe(packet, i);
            EXPECT_NEAR(singles[i].t, packet.exact[i], packet.tolerance[i]) << "closest_hit, " << describe(packet, i);
            EXPECT_TRUE(bvh.any_hit(packet.rays[i], reach[i])) << describe(packet, i);
        }
        HitRecord hits[kRayPacket];
        EXPECT_EQ(bvh.closest_hit_packet(packet.rays, hits, packet.count), (1 << packet.count) - 1);
        for (int i = 0; i < packet.count; ++i) {
            EXPECT_EQ(hits[i].prim, singles[i].prim) << describe(packet, i);
            EXPECT_EQ(hits[i].t, singles[i].t) << describe(packet, i);
            EXPECT_EQ(hits[i].point, singles[i].point) << describe(packet, i);
        }
        EXPECT_EQ(bvh.any_hit_packet(packet.rays, reach, packet.count), (1 << packet.count) - 1);
    }
}

TEST(GeometryWatertight, RaysThroughSharedEdgesAndVerticesOfClosedMeshesHit) {
    struct ClosedMesh {
        const char* what;
        Mesh mesh;
    };
    const ClosedMesh meshes[] = {
        {"icosphere of 320 faces", icosphere(2, 1, {0, 0, 0})},
        {"uv sphere with pole fans", uv_sphere(16, 11, 1.5, {0.25, -0.5, 0.125})},
        {"cube", cube(1, {0, 0, 0})},
        {"icosphere at 1e4", icosphere(1, 2, {1e4, -1e4, 2e4})},
        {"cube at 1e4", cube(0.5f, {1e4f, 1e4f, -1e4f})},
    };
    for (const ClosedMesh& m : meshes) {
        SCOPED_TRACE(m.what);
        const MeshScene s(m.mesh);
        std::mt19937 rng(11);
        const std::vector<AimedRays> packets = expect_direct_hits(s, rng);
        EXPECT_GT(packets.size(), 100u);
        at_every_width([&] { expect_walked_hits(s.bvh, packets); });
    }
}

// Two triangles folded along the edge they share, and rays along z exactly through
// points of that edge: the test without slack lets some of them through both, this one
// takes each of them in both triangles, and the nearer crossing is the hit.
TEST(GeometryWatertight, BothTrianglesTakeARayExactlyThroughTheirSharedEdge) {
    const Vec3 from{0.1f, 0.2f, 0.3f}, to{1.7f, 0.9f, -0.4f};
    Triangle left, right;
    left.set_vertices(from, to, {0.2f, 1.5f, 0.7f});
    right.set_vertices(to, from, {1.4f, -0.8f, 0.1f});
    int lost_before = 0;
    for (int k = 0; k <= 200; ++k) {
        const Vec3 q = from + (to - from) * (k / 200.0f);
        SCOPED_TRACE(k);
        const Ray ray = make_ray({q.x, q.y, -5}, {0, 0, 1});
        HitRecord l, r;
        EXPECT_TRUE(left.intersect(ray, l));
        EXPECT_TRUE(right.intersect(ray, r));
        const auto hit_before = [&](const Triangle& tri) {
            HitRecord h;
            return unslacked_triangle_hit(tri.vertex_a, tri.vertex_b, tri.vertex_c, tri.normal, ray, h);
        };
        lost_before += !hit_before(left) && !hit_before(right);
        HitRecord both;
        left.intersect(ray, both);
        right.intersect(ray, both);
        EXPECT_EQ(both.t, std::min(l.t, r.t));
    }
    EXPECT_GT(lost_before, 0) << "the fixture no longer shows the fault";
}

// The slack covers rounding, not geometry: points outside an edge by a few ulps are in,
// points further out stay out, also where large coordinates round coarsely and where
// the ray grazes the plane (the slack grows as 1 / |cos| across the edges that the ray
// runs over, not beside those it runs along).
TEST(GeometryWatertight, TheSlackIsTheSizeOfTheRounding) {
    Triangle near_origin, far_out;
    near_origin.set_vertices({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    far_out.set_vertices({1e4f, 1e4f, 0}, {1e4f + 1, 1e4f, 0}, {1e4f, 1e4f + 1, 0});
    const Vec3 grazing = normalized({0, 1, -0.01f});
    expect_rays(near_origin, {
        {"inside", {0.25f, 0.25f, 1}, {0, 0, -1}, 1},
        {"on an edge", {0.5f, 0, 1}, {0, 0, -1}, 1},
        {"on a vertex", {1, 0, 1}, {0, 0, -1}, 1},
        {"an ulp outside an edge", {0.5f, -1.5e-8f, 1}, {0, 0, -1}, 1},
        {"1e-6 outside an edge", {0.5f, -1e-6f, 1}, {0, 0, -1}, 1},
        {"1e-4 outside an edge", {0.5f, -1e-4f, 1}, {0, 0, -1}, kMiss},
        {"1e-4 outside the hypotenuse", {0.5f, 0.5f + 1e-4f, 1}, {0, 0, -1}, kMiss},
        {"1e-4 outside a vertex", {1 + 1e-4f, -1e-4f, 1}, {0, 0, -1}, kMiss},
        {"grazing, 1e-4 outside an edge", Vec3{0.5f, -1e-4f, 0} - grazing * 100, grazing, 100},
        {"grazing, 0.05 outside an edge", Vec3{0.5f, -0.05f, 0} - grazing * 100, grazing, kMiss},
        {"grazing, 1e-3 beside an edge along the ray", Vec3{-1e-3f, 0.5f, 0} - grazing * 100, grazing, kMiss},
    });
    expect_rays(far_out, {
        {"an ulp outside an edge at 1e4", {1e4f + 0.5f, 1e4f - 1e-3f, 1}, {0, 0, -1}, 1},
        {"0.05 outside an edge at 1e4", {1e4f + 0.5f, 1e4f - 0.05f, 1}, {0, 0, -1}, kMiss},
    });
}

// Random triangles (small, large, far from the origin) and rays aimed at points in and
// around them: every hit of the test without slack is kept at bit for bit the same
// distance, and a hit the slack adds lies within rounding of the triangle.
TEST(GeometryWatertight, HitsAwayFromEdgesKeepTheirDistanceBitForBit) {
    struct Kind {
        float size;
        Vec3 offset;
    };
    for (const Kind kind : {Kind{0.01f, {}}, Kind{1, {}}, Kind{100, {}}, Kind{1, {1e4f, -3e3f, 2e4f}},
                            Kind{100, {1e4f, -3e3f, 2e4f}}}) {
        SCOPED_TRACE(testing::Message() << "triangles of size " << kind.size << " at " << kind.offset.x);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1, 1), weight(-0.3f, 1.3f), far(1, 60);
        int kept = 0, added = 0, missed = 0;
        for (int i = 0; i < 40000; ++i) {
            const auto corner = [&] { return kind.offset + Vec3{u(rng), u(rng), u(rng)} * kind.size; };
            Triangle tri;
            tri.set_vertices(corner(), corner(), corner());
            const float wa = weight(rng), wb = weight(rng);
            const Vec3 aim = tri.vertex_a * wa + tri.vertex_b * wb + tri.vertex_c * (1 - wa - wb);
            const Vec3 origin = aim + normalized({u(rng), u(rng), u(rng)}) * (kind.size * far(rng));
            const Ray ray = make_ray(origin, aim - origin);
            const float limit = i % 5 == 0 ? length(aim - origin) * (0.5f + u(rng)) : kEmptyBoxLimit;

            HitRecord before, now;
            before.t = now.t = limit;
            const bool was_hit =
                unslacked_triangle_hit(tri.vertex_a, tri.vertex_b, tri.vertex_c, tri.normal, ray, before);
            const bool is_hit = tri.intersect(ray, now);
            if (was_hit) {
                ++kept;
                ASSERT_TRUE(is_hit) << i;
                ASSERT_EQ(std::memcmp(&now.t, &before.t, sizeof(float)), 0) << i;
            } else if (is_hit) {
                ++added;
                ASSERT_LT(now.t, limit) << i;
                double t, outside;
                ASSERT_TRUE(exact_crossing(tri.vertex_a, tri.vertex_b, tri.vertex_c, ray, t, outside));
                const double cosine = std::fabs(dot(tri.normal, ray.dir));
                const double scale = l1_norm(ray.origin) + t + l1_norm(tri.vertex_b - tri.vertex_a) +
                                     l1_norm(tri.vertex_c - tri.vertex_b) + l1_norm(tri.vertex_a - tri.vertex_c);
                ASSERT_LT(outside, 5e-6 * scale / cosine) << i;
            } else {
                ++missed;
                EXPECT_EQ(now.t, limit);
            }
        }
        EXPECT_GT(kept, 5000);
        EXPECT_GT(missed, 5000);
        EXPECT_LT(added, missed / 20);
    }
}

// The balls of the fault, 320 triangles at 200 x 200 seen along an axis: a UV sphere, where
// the middle column of pixels runs exactly through the shared edges of the meridian that
// faces the camera (the test without slack leaves a line of some 40 background pixels
// there), and an icosphere whose vertices lie in the plane x = 0 that the middle column's
// rays run in (with 1 / 0 an infinity, their boxes turned those rays away). No pixel
// inside the outline may show the background.
TEST(GeometryWatertight, AnAxisAlignedViewOfABallShowsNoBackgroundInsideIt) {
    const struct {
        const char* name;
        Mesh ball;
    } balls[] = {{"uv sphere", uv_sphere(16, 11, 1, {0, 0, 0})}, {"icosphere", icosphere(2, 1, {0, 0, 0})}};
    for (const auto& b : balls) {
        SCOPED_TRACE(b.name);
        reset_scene();
        constexpr int kSide = 200;
        scene.width = scene.height = kSide;
        ASSERT_EQ(b.ball.faces.size(), 320u);
        for (const auto [x, y, z] : b.ball.faces) {
            auto* tri = new Triangle();
            tri->set_vertices(b.ball.vertices[x], b.ball.vertices[y], b.ball.vertices[z]);
            tri->diffuse = tri->ambient = {200, 200, 200};
            tri->shader = shader_lookup("general");
            add_primitive(tri);
        }
        scene.camera->pos = {0, 0, -3};
        scene.camera->lookat = {0, 0, 0};
        scene.camera->up = {0, 1, 0};
        finish_scene();
        NormalEngine().render(scene);
        // The outline is a circle of about 35 pixels around the middle of the frame
        // (tan (asin (1 / 3)) of the frame's half width); the faces lie just inside it.
        const float radius = 0.9f * (kSide / 2) * std::tan(std::asin(1.0f / 3));
        int inside = 0, background = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const float dx = static_cast<float>(x - kSide / 2), dy = static_cast<float>(y - kSide / 2);
                if (dx * dx + dy * dy > radius * radius) continue;
                ++inside;
                background += scene.pixel_records.rest[y * kSide + x].prim == scene.background;
            }
        }
        EXPECT_GT(inside, 3000);
        EXPECT_EQ(background, 0);
    }
    reset_scene();
}

}  // namespace
