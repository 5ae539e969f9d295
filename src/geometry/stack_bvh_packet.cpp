// The packet walks: closest_hit and any_hit for up to four rays at once. The rays of one
// octant walk the tree together, each lane taking part only in the nodes its own walk
// would enter.
#include <cassert>
#include <cstdint>
#include <limits>

#include "geometry/packet_slab_test.h"
#include "geometry/slab_test.h"
#include "geometry/stack_bvh.h"
#include "geometry/traversal_stack.h"

namespace {

constexpr float kDoneLimit = -std::numeric_limits<float>::infinity();

// A far child left for later, with the lanes that entered it and their entry distances.
struct PendingPacket {
    __m128 t_enter;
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
template <int kOctant, typename Visit>
int walk_packet(const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray* rays, HitRecord* hits,
                int count, int lanes, const Visit& visit) {
    const PacketRay r(rays, count);
    alignas(16) float limits[kPacketLanes];
    for (int lane = 0; lane < kPacketLanes; ++lane) limits[lane] = lanes >> lane & 1 ? hits[lane].t : kDoneLimit;
    __m128 limit = _mm_load_ps(limits);  // -infinity in lanes that are done
    PendingPacket inline_stack[kInlineStackSize];
    PendingPacket* stack = max_depth <= kInlineStackSize ? inline_stack : deep_stack<PendingPacket>(max_depth);
    int pending = 0;
    int done = 0;
    int active = lanes;  // the lanes whose walk enters the node
    uint32_t index = 0;
    for (;;) {
        const BVHNode& node = tree[index];
        if (node.is_leaf) {
            const int finished = visit(leaves[node.ptr], active);
            done |= finished;
            for (int open = active; open != 0; open &= open - 1) {
                const int lane = __builtin_ctz(static_cast<unsigned>(open));
                limits[lane] = finished >> lane & 1 ? kDoneLimit : hits[lane].t;
            }
            limit = _mm_load_ps(limits);
            if (done == lanes) return done;
        } else {
            const float* boxes = reinterpret_cast<const float*>(tree + node.ptr);
            __m128 enter_left, enter_right;
            const int left = packet_box_test<kOctant>(boxes, r, limit, enter_left) & active;
            const int right = packet_box_test<kOctant>(boxes + 8, r, limit, enter_right) & active;
            // A ray running toward lower coordinates on the split axis meets the right
            // (upper) child first.
            const uint32_t near = kOctant >> node.axis & 1, far = 1 - near;
            const int entered_near = near ? right : left, entered_far = near ? left : right;
            if (entered_near != 0) {
                if (entered_far != 0) {
                    assert(pending < max_depth);
                    stack[pending++] = {near ? enter_left : enter_right, node.ptr + far, entered_far};
                    // Start fetching what the far child will read when it comes off.
                    const BVHNode& later = tree[node.ptr + far];
                    const void* next = later.is_leaf ? static_cast<const void*>(leaves + later.ptr)
                                                     : static_cast<const void*>(tree + later.ptr);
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
            active = stack[pending].lanes & _mm_movemask_ps(_mm_cmpgt_ps(limit, stack[pending].t_enter));
        } while (active == 0);
        index = stack[pending].index;
    }
}

template <typename Visit>
int walk_octant_packet(int octant, const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray* rays,
                       HitRecord* hits, int count, int lanes, const Visit& visit) {
    switch (octant) {
    case 0: return walk_packet<0>(tree, leaves, max_depth, rays, hits, count, lanes, visit);
    case 1: return walk_packet<1>(tree, leaves, max_depth, rays, hits, count, lanes, visit);
    case 2: return walk_packet<2>(tree, leaves, max_depth, rays, hits, count, lanes, visit);
    case 3: return walk_packet<3>(tree, leaves, max_depth, rays, hits, count, lanes, visit);
    case 4: return walk_packet<4>(tree, leaves, max_depth, rays, hits, count, lanes, visit);
    case 5: return walk_packet<5>(tree, leaves, max_depth, rays, hits, count, lanes, visit);
    case 6: return walk_packet<6>(tree, leaves, max_depth, rays, hits, count, lanes, visit);
    default: return walk_packet<7>(tree, leaves, max_depth, rays, hits, count, lanes, visit);
    }
}

// A leaf test of one ray, visit_one (leaf, lane) answering whether the lane is done, made
// for each of the given lanes.
template <typename VisitOne>
int each_lane(const LeafRecord& leaf, int lanes, const VisitOne& visit_one) {
    int done = 0;
    for (int open = lanes; open != 0; open &= open - 1) {
        const int lane = __builtin_ctz(static_cast<unsigned>(open));
        if (visit_one(leaf, lane)) done |= 1 << lane;
    }
    return done;
}

// Origins and directions of a packet's rays, for the leaf tests.
struct PacketLines {
    __m128 origin[3], dir[3];
    PacketLines(const Ray* rays, int count) {
        load_lanes(rays, count, &Ray::origin, origin);
        load_lanes(rays, count, &Ray::dir, dir);
    }
};

// triangle_hit (a, b, c, normal) for the rays of a packet at once, lane by lane the same
// float operations in the same order: the lanes whose hit it is, with their distances
// in t, against each lane's limit.
int triangle_hit_lanes(const Vec3* g, const PacketLines& r, __m128 limit, __m128& t) {
    const Vec3 a = g[0], b = g[1], c = g[2], n = g[3];
    const auto set = [](float v) { return _mm_set1_ps(v); };
    const auto mul = [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); };
    const auto add = [](__m128 x, __m128 y) { return _mm_add_ps(x, y); };
    const auto sub = [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); };
    // plane_crossing: dot (normal, dir), then dot (a - origin, normal) / it.
    const __m128 denom = add(add(mul(set(n.x), r.dir[0]), mul(set(n.y), r.dir[1])), mul(set(n.z), r.dir[2]));
    const __m128 to_x = sub(set(a.x), r.origin[0]), to_y = sub(set(a.y), r.origin[1]), to_z = sub(set(a.z), r.origin[2]);
    t = _mm_div_ps(add(add(mul(to_x, set(n.x)), mul(to_y, set(n.y))), mul(to_z, set(n.z))), denom);
    __m128 inside = _mm_andnot_ps(_mm_cmpeq_ps(denom, _mm_setzero_ps()), _mm_cmpge_ps(t, _mm_setzero_ps()));
    inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmpgt_ps(t, set(kMinTriangleDistance)), _mm_cmplt_ps(t, limit)));
    if (_mm_movemask_ps(inside) == 0) return 0;
    const __m128 px = add(r.origin[0], mul(r.dir[0], t)), py = add(r.origin[1], mul(r.dir[1], t)),
                 pz = add(r.origin[2], mul(r.dir[2], t));
    // dot (normal, cross (to - from, p - from)) < 0 turns the lane away, for each edge.
    const auto outside = [&](Vec3 from, Vec3 to) {
        const Vec3 u = to - from;
        const __m128 vx = sub(px, set(from.x)), vy = sub(py, set(from.y)), vz = sub(pz, set(from.z));
        const __m128 wx = sub(mul(set(u.y), vz), mul(set(u.z), vy));
        const __m128 wy = sub(mul(set(u.z), vx), mul(set(u.x), vz));
        const __m128 wz = sub(mul(set(u.x), vy), mul(set(u.y), vx));
        const __m128 side = add(add(mul(set(n.x), wx), mul(set(n.y), wy)), mul(set(n.z), wz));
        return _mm_cmplt_ps(side, _mm_setzero_ps());
    };
    inside = _mm_andnot_ps(outside(a, b), inside);
    inside = _mm_andnot_ps(outside(b, c), inside);
    inside = _mm_andnot_ps(outside(c, a), inside);
    return _mm_movemask_ps(inside);
}

// Walks the lanes whose rays enter the root's box (tested as the single-ray walk tests
// it, against each lane's hits[lane].t), one group per octant. Returns the lanes done.
template <typename Visit>
int walk_lanes(const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray* rays, HitRecord* hits,
               int count, int lanes, const Visit& visit) {
    int walking[8] = {};  // lanes by octant
    for (int lane = 0; lane < count; ++lane) {
        if (lanes >> lane & 1 && box_test(reinterpret_cast<const float*>(tree), rays[lane], hits[lane].t))
            walking[ray_octant(rays[lane])] |= 1 << lane;
    }
    int done = 0;
    for (int octant = 0; octant < 8; ++octant) {
        if (walking[octant] != 0)
            done |= walk_octant_packet(octant, tree, leaves, max_depth, rays, hits, count, walking[octant], visit);
    }
    return done;
}

}  // namespace

int StackBVH::closest_hit_packet(const Ray* rays, HitRecord* hits, int count) const {
    static_assert(kRayPacket == kPacketLanes);
    assert(count >= 0 && count <= kRayPacket);
    const PrimitiveBase* found[kPacketLanes] = {};
    // closest_hit's order: the infinite kinds, then the tree.
    for (int lane = 0; lane < count; ++lane) {
        for (const PrimitiveBase* p : unbounded) {
            if (p->intersect(rays[lane], hits[lane])) found[lane] = p;
        }
    }
    if (node_total > 0) {
        const PacketLines lines(rays, count);
        const auto visit_one = [&](const LeafRecord& leaf, int lane) {
            if (leaf_intersect(leaf, rays[lane], hits[lane])) found[lane] = leaf.prim;
            return false;
        };
        walk_lanes(nodes.data(), leaves.data(), max_depth, rays, hits, count, (1 << count) - 1,
                   [&](const LeafRecord& leaf, int lanes) {
                       // A triangle that several lanes reach is tested for all of them at once.
                       if (leaf.kind != LeafKind::kTriangle || (lanes & (lanes - 1)) == 0)
                           return each_lane(leaf, lanes, visit_one);
                       alignas(16) float limits[kPacketLanes], t[kPacketLanes];
                       for (int lane = 0; lane < kPacketLanes; ++lane) limits[lane] = hits[lane].t;
                       __m128 distances;
                       const int hit_lanes = triangle_hit_lanes(leaf.geometry, lines, _mm_load_ps(limits), distances) & lanes;
                       _mm_store_ps(t, distances);
                       for (int open = hit_lanes; open != 0; open &= open - 1) {
                           const int lane = __builtin_ctz(static_cast<unsigned>(open));
                           hits[lane].t = t[lane];
                           found[lane] = leaf.prim;
                       }
                       return 0;
                   });
    }
    int hit_lanes = 0;
    for (int lane = 0; lane < count; ++lane) {
        if (found[lane] == nullptr) continue;
        hits[lane].prim = found[lane];
        hits[lane].point = rays[lane].origin + rays[lane].dir * hits[lane].t;
        hit_lanes |= 1 << lane;
    }
    return hit_lanes;
}

int StackBVH::any_hit_packet(const Ray* rays, const float* max_distance, int count) const {
    static_assert(kRayPacket == kPacketLanes);
    assert(count >= 0 && count <= kRayPacket);
    HitRecord hits[kPacketLanes];
    int occluded = 0;
    // any_hit's order: the infinite kinds, then the tree.
    for (int lane = 0; lane < count; ++lane) {
        for (const PrimitiveBase* p : unbounded) {
            if (p->intersect(rays[lane], hits[lane]) && max_distance[lane] > hits[lane].t) {
                occluded |= 1 << lane;
                break;
            }
        }
    }
    if (node_total == 0) return occluded;
    return occluded | walk_lanes(nodes.data(), leaves.data(), max_depth, rays, hits, count,
                                 ((1 << count) - 1) & ~occluded, [&](const LeafRecord& leaf, int lanes) {
                                     return each_lane(leaf, lanes, [&](const LeafRecord& one, int lane) {
                                         return leaf_intersect(one, rays[lane], hits[lane]) &&
                                                max_distance[lane] > hits[lane].t;
                                     });
                                 });
}
