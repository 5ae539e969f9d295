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
// against each lane's own hits[lane].t, as its walk tests it. visit (leaf, lane) tests a
// leaf for one lane and answers true when that lane is done (it then leaves the walk).
// Returns the lanes that are done among lanes.
template <int kOctant, typename Visit>
int walk_packet(const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray* rays, HitRecord* hits,
                int count, int lanes, Visit visit) {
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
            const LeafRecord& leaf = leaves[node.ptr];
            for (int open = active; open != 0; open &= open - 1) {
                const int lane = __builtin_ctz(static_cast<unsigned>(open));
                if (visit(leaf, lane)) {
                    done |= 1 << lane;
                    limits[lane] = kDoneLimit;
                } else {
                    limits[lane] = hits[lane].t;
                }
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
                       HitRecord* hits, int count, int lanes, Visit visit) {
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

// Walks the lanes whose rays enter the root's box (tested as the single-ray walk tests
// it, against each lane's hits[lane].t), one group per octant. Returns the lanes done.
template <typename Visit>
int walk_lanes(const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray* rays, HitRecord* hits,
               int count, int lanes, Visit visit) {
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
        walk_lanes(nodes.data(), leaves.data(), max_depth, rays, hits, count, (1 << count) - 1,
                   [&](const LeafRecord& leaf, int lane) {
                       if (leaf_intersect(leaf, rays[lane], hits[lane])) found[lane] = leaf.prim;
                       return false;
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
                                 ((1 << count) - 1) & ~occluded, [&](const LeafRecord& leaf, int lane) {
                                     return leaf_intersect(leaf, rays[lane], hits[lane]) &&
                                            max_distance[lane] > hits[lane].t;
                                 });
}
