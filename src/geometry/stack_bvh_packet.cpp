// The packet walks: closest_hit and any_hit for up to eight rays at once, in four SSE
// lanes or, where the processor has AVX2, eight AVX lanes. The rays of one octant walk
// the tree together, each lane taking part only in the nodes its own walk would enter.

// The AVX instances pass 32-byte vectors between functions that are all inlined into one
// AVX2 function; GCC warns of the calling convention those calls would have.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/packet_slab_test.h"
#include "geometry/simd_lanes.h"
#include "geometry/slab_test.h"
#include "geometry/stack_bvh.h"
#include "geometry/traversal_stack.h"
#include "geometry/wide_tree.h"

namespace {

constexpr float kDoneLimit = -std::numeric_limits<float>::infinity();

// What the packet walks read of the accelerator.
struct TreeView {
    const BVHNode* tree;
    const LeafRecord* leaves;
    const PrimitiveBase* const* listed;  // what the leaf records' indices name
    int max_depth;
    const std::vector<const PrimitiveBase*>& unbounded;
    bool has_tree;
};

// A far child left for later, with the lanes that entered it and their entry distances.
template <typename L>
struct PendingPacket {
    typename L::V t_enter;
    uint32_t index;
    int lanes;
};

// The single-ray walk of StackBVH, lane by lane: every lane's ray meets the same boxes
// and leaves in the same order as its own walk (the near child is the same for the whole
// octant), since a lane takes part in a subtree only where its walk enters it, and waits
// on the stack with its entry distance where its walk would come back. Each box is tested
// against each lane's own hits[lane].t, as its walk tests it. visit (leaf, lanes) tests a
// leaf for the given lanes and answers the lanes among them that are done (they then
// leave the walk). Returns the lanes that are done among lanes.
template <typename L, int kOctant, typename Visit>
int walk_packet(const TreeView& t, const Ray* rays, HitRecord* hits, int count, int lanes, const Visit& visit) {
    using V = typename L::V;
    const PacketRay<L> r(rays, count);
    alignas(32) float limits[L::kCount];
    for (int lane = 0; lane < L::kCount; ++lane) limits[lane] = lanes >> lane & 1 ? hits[lane].t : kDoneLimit;
    V limit = L::load(limits);  // -infinity in lanes that are done
    PendingPacket<L> inline_stack[kInlineStackSize];
    PendingPacket<L>* stack =
        t.max_depth <= kInlineStackSize ? inline_stack : deep_stack<PendingPacket<L>>(t.max_depth);
    int pending = 0;
    int done = 0;
    int active = lanes;  // the lanes whose walk enters the node
    uint32_t index = 0;
    for (;;) {
        const BVHNode& node = t.tree[index];
        if (node.is_leaf) {
            // A leaf's lanes; each lane's limit follows its hits and falls to -infinity
            // once it is done.
            const auto visit_leaf = [&](const LeafRecord& leaf, int leaf_lanes) {
                const int finished = visit(leaf, leaf_lanes);
                done |= finished;
                for (int open = leaf_lanes; open != 0; open &= open - 1) {
                    const int lane = __builtin_ctz(static_cast<unsigned>(open));
                    limits[lane] = finished >> lane & 1 ? kDoneLimit : hits[lane].t;
                }
                limit = L::load(limits);
            };
            const LeafRecord* first = t.leaves + node.ptr;
            if (node.block_shape == 0) {
                visit_leaf(*first, active);
            } else {
                // A block's leaves in walk order, each for the lanes that enter its box
                // when it is reached, as the lanes' own walks test it.
                const BlockShape& block = kBlockShapes.of[node.block_shape];
                unsigned order = block.order[kOctant];
                for (int k = 0; k < block.count && (active & ~done) != 0; ++k, order >>= 2) {
                    const LeafRecord& leaf = first[order & 3];
                    float box[8];
                    leaf_box(leaf, box);
                    V t_enter;
                    const int entering = packet_box_test<L, kOctant>(box, r, limit, t_enter) & active;
                    if (entering != 0) visit_leaf(leaf, entering);
                }
            }
            if (done == lanes) return done;
        } else {
            const float* boxes = reinterpret_cast<const float*>(t.tree + node.ptr);
            V enter_left, enter_right;
            const int left = packet_box_test<L, kOctant>(boxes, r, limit, enter_left) & active;
            const int right = packet_box_test<L, kOctant>(boxes + 8, r, limit, enter_right) & active;
            // A ray running toward lower coordinates on the split axis meets the right
            // (upper) child first.
            const uint32_t near = kOctant >> node.axis & 1, far = 1 - near;
            const int entered_near = near ? right : left, entered_far = near ? left : right;
            if (entered_near != 0) {
                if (entered_far != 0) {
                    assert(pending < t.max_depth);
                    stack[pending++] = {near ? enter_left : enter_right, node.ptr + far, entered_far};
                    // Start fetching what the far child will read when it comes off.
                    const BVHNode& later = t.tree[node.ptr + far];
                    const void* next = later.is_leaf ? static_cast<const void*>(t.leaves + later.ptr)
                                                     : static_cast<const void*>(t.tree + later.ptr);
                    _mm_prefetch(static_cast<const char*>(next), _MM_HINT_T0);
                }
                index = node.ptr + near;
                active = entered_near;
                continue;
            }
            if (entered_far != 0) {
                index = node.ptr + far;
                active = entered_far;
                continue;
            }
        }
        do {
            if (pending == 0) return done;
            --pending;
            active = stack[pending].lanes & L::mask(L::gt(limit, stack[pending].t_enter));
        } while (active == 0);
        index = stack[pending].index;
    }
}

template <typename L, typename Visit>
int walk_octant_packet(int octant, const TreeView& t, const Ray* rays, HitRecord* hits, int count, int lanes,
                       const Visit& visit) {
    switch (octant) {
    case 0: return walk_packet<L, 0>(t, rays, hits, count, lanes, visit);
    case 1: return walk_packet<L, 1>(t, rays, hits, count, lanes, visit);
    case 2: return walk_packet<L, 2>(t, rays, hits, count, lanes, visit);
    case 3: return walk_packet<L, 3>(t, rays, hits, count, lanes, visit);
    case 4: return walk_packet<L, 4>(t, rays, hits, count, lanes, visit);
    case 5: return walk_packet<L, 5>(t, rays, hits, count, lanes, visit);
    case 6: return walk_packet<L, 6>(t, rays, hits, count, lanes, visit);
    default: return walk_packet<L, 7>(t, rays, hits, count, lanes, visit);
    }
}

// A leaf test of one ray, visit_one (lane) answering whether the lane is done, made for
// each of the given lanes.
template <typename VisitOne>
int each_lane(int lanes, const VisitOne& visit_one) {
    int done = 0;
    for (int open = lanes; open != 0; open &= open - 1) {
        const int lane = __builtin_ctz(static_cast<unsigned>(open));
        if (visit_one(lane)) done |= 1 << lane;
    }
    return done;
}

// Origins and directions of a packet's rays, for the leaf tests.
template <typename L>
struct PacketLines {
    typename L::V origin[3], dir[3], slack;  // slack: origin_slack of the origins
    PacketLines(const Ray* rays, int count) {
        load_lanes<L>(rays, count, &Ray::origin, origin);
        load_lanes<L>(rays, count, &Ray::dir, dir);
        slack = origin_slack<L>(origin[0], origin[1], origin[2]);
    }
};

// triangle_hit of a triangle's leaf record for the rays of a packet at once, lane by lane
// the same float operations in the same order: the lanes whose hit it is, with their
// distances in t, against each lane's limit.
template <typename L, typename V = typename L::V>
int triangle_hit_lanes(const LeafRecord& leaf, const PacketLines<L>& r, V limit, V& t) {
    const Vec3 a = leaf.geometry[0], b = leaf.geometry[1], c = leaf.geometry[2], n = leaf_normal(leaf);
    const auto set = [](float v) { return L::set1(v); };
    // plane_crossing: dot (normal, dir), then dot (a - origin, normal) / it.
    const V denom = L::add(L::add(L::mul(set(n.x), r.dir[0]), L::mul(set(n.y), r.dir[1])), L::mul(set(n.z), r.dir[2]));
    const V to[3] = {L::sub(set(a.x), r.origin[0]), L::sub(set(a.y), r.origin[1]), L::sub(set(a.z), r.origin[2])};
    t = L::div(L::add(L::add(L::mul(to[0], set(n.x)), L::mul(to[1], set(n.y))), L::mul(to[2], set(n.z))), denom);
    V inside = L::and_not(L::eq(denom, L::zero()), L::ge(t, L::zero()));
    inside = L::bit_and(inside, L::bit_and(L::gt(t, set(kMinTriangleDistance)), L::lt(t, limit)));
    if (L::mask(inside) == 0) return 0;
    const V px = L::add(r.origin[0], L::mul(r.dir[0], t)), py = L::add(r.origin[1], L::mul(r.dir[1], t)),
            pz = L::add(r.origin[2], L::mul(r.dir[2], t));
    const Vec3 ab = b - a, bc = c - b, ca = a - c;
    const V side_ab = edge_value<L>(n, a, ab, px, py, pz), side_bc = edge_value<L>(n, b, bc, px, py, pz),
            side_ca = edge_value<L>(n, c, ca, px, py, pz);
    // triangle_hit's edge rule in every lane: the rough bound first, then, where a lane
    // still in has a value below 0 (a sign bit set), each edge's own slack.
    const EdgeSlack<L> slack(t, L::abs(denom), r.slack, l1_perimeter(a, b, c));
    const auto clearly_out = [&](V side) { return slack.clearly_outside(side); };
    inside = L::and_not(L::bit_or(L::bit_or(clearly_out(side_ab), clearly_out(side_bc)), clearly_out(side_ca)), inside);
    if (L::mask(L::bit_and(L::bit_or(L::bit_or(side_ab, side_bc), side_ca), inside)) != 0) {
        const auto outside = [&](V side, Vec3 u) {
            return slack.outside(side, edge_value<L>(n, {}, u, r.dir[0], r.dir[1], r.dir[2]), l1_norm(u));
        };
        inside =
            L::and_not(L::bit_or(L::bit_or(outside(side_ab, ab), outside(side_bc, bc)), outside(side_ca, ca)), inside);
    }
    return L::mask(inside);
}

// Walks the lanes whose rays enter the root's box (tested as the single-ray walk tests
// it, against each lane's hits[lane].t), one group per octant. Returns the lanes done.
template <typename L, typename Visit>
int walk_lanes(const TreeView& t, const Ray* rays, HitRecord* hits, int count, int lanes, const Visit& visit) {
    int walking[8] = {};  // lanes by octant
    for (int lane = 0; lane < count; ++lane) {
        if (lanes >> lane & 1 && box_test(reinterpret_cast<const float*>(t.tree), rays[lane], hits[lane].t))
            walking[ray_octant(rays[lane])] |= 1 << lane;
    }
    int done = 0;
    for (int octant = 0; octant < 8; ++octant) {
        if (walking[octant] != 0) done |= walk_octant_packet<L>(octant, t, rays, hits, count, walking[octant], visit);
    }
    return done;
}

template <typename L>
int closest_hits(const TreeView& t, const Ray* rays, HitRecord* hits, int count) {
    assert(count >= 0 && count <= L::kCount);
    const PrimitiveBase* found[L::kCount] = {};
    const LeafRecord* found_leaf[L::kCount] = {};
    // closest_hit's order: the infinite kinds, then the tree.
    for (int lane = 0; lane < count; ++lane) {
        for (const PrimitiveBase* p : t.unbounded) {
            if (p->intersect(rays[lane], hits[lane])) found[lane] = p;
        }
    }
    if (t.has_tree) {
        const PacketLines<L> lines(rays, count);
        const auto visit = [&](const LeafRecord& leaf, int lanes) {
            // A triangle that several lanes reach is tested for all of them at once.
            if (leaf.kind() != LeafKind::kTriangle || (lanes & (lanes - 1)) == 0) {
                return each_lane(lanes, [&](int lane) {
                    if (leaf_intersect(leaf, t.listed, rays[lane], hits[lane])) found_leaf[lane] = &leaf;
                    return false;
                });
            }
            alignas(32) float limits[L::kCount], distances[L::kCount];
            for (int lane = 0; lane < L::kCount; ++lane) limits[lane] = hits[lane].t;
            typename L::V hit_t;
            const int hit_lanes = triangle_hit_lanes<L>(leaf, lines, L::load(limits), hit_t) & lanes;
            L::store(distances, hit_t);
            for (int open = hit_lanes; open != 0; open &= open - 1) {
                const int lane = __builtin_ctz(static_cast<unsigned>(open));
                hits[lane].t = distances[lane];
                found_leaf[lane] = &leaf;
            }
            return 0;
        };
        walk_lanes<L>(t, rays, hits, count, (1 << count) - 1, visit);
    }
    int hit_lanes = 0;
    for (int lane = 0; lane < count; ++lane) {
        int32_t face = -1;
        if (found_leaf[lane] != nullptr) found[lane] = leaf_primitive(*found_leaf[lane], t.listed, face);
        if (found[lane] == nullptr) continue;
        hits[lane].prim = found[lane];
        hits[lane].face = face;
        if (face >= 0) hits[lane].facet = leaf_normal(*found_leaf[lane]);
        hits[lane].point = rays[lane].origin + rays[lane].dir * hits[lane].t;
        hit_lanes |= 1 << lane;
    }
    return hit_lanes;
}

template <typename L>
int any_hits(const TreeView& t, const Ray* rays, const float* max_distance, int count) {
    assert(count >= 0 && count <= L::kCount);
    HitRecord hits[L::kCount];
    int occluded = 0;
    // any_hit's order: the infinite kinds, then the tree.
    for (int lane = 0; lane < count; ++lane) {
        for (const PrimitiveBase* p : t.unbounded) {
            if (p->intersect(rays[lane], hits[lane]) && max_distance[lane] > hits[lane].t) {
                occluded |= 1 << lane;
                break;
            }
        }
    }
    if (!t.has_tree) return occluded;
    return occluded | walk_lanes<L>(t, rays, hits, count, ((1 << count) - 1) & ~occluded,
                                    [&](const LeafRecord& leaf, int lanes) {
                                        return each_lane(lanes, [&](int lane) {
                                            return leaf_intersect(leaf, t.listed, rays[lane], hits[lane]) &&
                                                   max_distance[lane] > hits[lane].t;
                                        });
                                    });
}

// walk (lanes, first, count) on the rays from first on, in the lanes it names.
template <typename Walk>
[[gnu::target("avx2"), gnu::flatten]] int in_avx_lanes(const Walk& walk, int count) {
    return walk(AvxLanes{}, 0, count);
}

// The packet's answer from walk (lanes, first, count): one walk in four lanes for four
// rays or fewer, else one in eight AVX lanes where the processor has them, else two
// halves in four lanes.
template <typename Walk>
int in_widest_lanes(const Walk& walk, int count) {
    constexpr int kSse = SseLanes::kCount;
    if (count <= kSse) return walk(SseLanes{}, 0, count);
    if constexpr (ORVEX_AVX_WALK) {
        if (avx_lanes) return in_avx_lanes(walk, count);
    }
    return walk(SseLanes{}, 0, kSse) | walk(SseLanes{}, kSse, count - kSse) << kSse;
}

}  // namespace

static_assert(kRayPacket == AvxLanes::kCount && kRayPacket == 2 * SseLanes::kCount);

int StackBVH::closest_hit_packet(const Ray* rays, HitRecord* hits, int count) const {
    assert(count >= 0 && count <= kRayPacket);
    const TreeView t{nodes.data(), leaves.data(), listed_entries(), max_depth, unbounded, node_total > 0};
    return in_widest_lanes(
        [&](auto lanes, int first, int n) {
            return closest_hits<decltype(lanes)>(t, rays + first, hits + first, n);
        },
        count);
}

int StackBVH::any_hit_packet(const Ray* rays, const float* max_distance, int count) const {
    assert(count >= 0 && count <= kRayPacket);
    const TreeView t{nodes.data(), leaves.data(), listed_entries(), max_depth, unbounded, node_total > 0};
    return in_widest_lanes(
        [&](auto lanes, int first, int n) {
            return any_hits<decltype(lanes)>(t, rays + first, max_distance + first, n);
        },
        count);
}
