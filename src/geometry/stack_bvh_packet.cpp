// any_hit for a packet of rays: the rays of one octant walk the tree together, each lane
// taking part only in the nodes its own walk would enter.
#include <cassert>
#include <cstdint>
#include <limits>

#include "geometry/packet_slab_test.h"
#include "geometry/slab_test.h"
#include "geometry/stack_bvh.h"
#include "geometry/traversal_stack.h"

namespace {

// A far child left for later, with the lanes that entered it and their entry distances.
struct PendingPacket {
    __m128 t_enter;
    uint32_t index;
    int lanes;
};

// The walk of StackBVH's any_hit, lane by lane: every lane's rays meet the same boxes and
// leaves in the same order as their own walk (the near child is the same for the whole
// octant), since a lane takes part in a subtree only where its walk enters it, and waits
// on the stack with its entry distance where its walk would come back. A lane leaves the
// walk once it is occluded. Returns the occluded lanes among lanes.
template <int kOctant>
int walk_packet(const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray* rays,
                const float* max_distance, HitRecord* hits, int count, int lanes) {
    const PacketRay r(rays, count);
    alignas(16) float limits[kPacketLanes];
    for (int lane = 0; lane < kPacketLanes; ++lane) {
        limits[lane] = lanes >> lane & 1 ? hits[lane].t : -std::numeric_limits<float>::infinity();
    }
    __m128 limit = _mm_load_ps(limits);  // -infinity in lanes that are done
    PendingPacket inline_stack[kInlineStackSize];
    PendingPacket* stack = max_depth <= kInlineStackSize ? inline_stack : deep_stack<PendingPacket>(max_depth);
    int pending = 0;
    int occluded = 0;
    int active = lanes;  // the lanes whose walk enters the node
    uint32_t index = 0;
    for (;;) {
        const BVHNode& node = tree[index];
        if (node.is_leaf) {
            for (int lane = 0; lane < kPacketLanes; ++lane) {
                if (!(active >> lane & 1) || !leaf_intersect(leaves[node.ptr], rays[lane], hits[lane])) continue;
                limits[lane] = hits[lane].t;
                if (max_distance[lane] > hits[lane].t) {
                    occluded |= 1 << lane;
                    limits[lane] = -std::numeric_limits<float>::infinity();
                }
                limit = _mm_load_ps(limits);
            }
            if (occluded == lanes) return occluded;
        } else {
            const float* boxes = reinterpret_cast<const float*>(tree + node.ptr);
            __m128 enter[2];
            const int entered[2] = {packet_box_test<kOctant>(boxes, r, limit, enter[0]) & active,
                                    packet_box_test<kOctant>(boxes + 8, r, limit, enter[1]) & active};
            const uint32_t near = kOctant >> node.axis & 1, far = 1 - near;
            if (entered[near] != 0) {
                if (entered[far] != 0) {
                    assert(pending < max_depth);
                    stack[pending++] = {enter[far], node.ptr + far, entered[far]};
                }
                index = node.ptr + near;
                active = entered[near];
                continue;
            }
            if (entered[far] != 0) {
                index = node.ptr + far;
                active = entered[far];
                continue;
            }
        }
        do {
            if (pending == 0) return occluded;
            --pending;
            active = stack[pending].lanes & _mm_movemask_ps(_mm_cmpgt_ps(limit, stack[pending].t_enter));
        } while (active == 0);
        index = stack[pending].index;
    }
}

int walk_octant_packet(int octant, const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray* rays,
                       const float* max_distance, HitRecord* hits, int count, int lanes) {
    switch (octant) {
    case 0: return walk_packet<0>(tree, leaves, max_depth, rays, max_distance, hits, count, lanes);
    case 1: return walk_packet<1>(tree, leaves, max_depth, rays, max_distance, hits, count, lanes);
    case 2: return walk_packet<2>(tree, leaves, max_depth, rays, max_distance, hits, count, lanes);
    case 3: return walk_packet<3>(tree, leaves, max_depth, rays, max_distance, hits, count, lanes);
    case 4: return walk_packet<4>(tree, leaves, max_depth, rays, max_distance, hits, count, lanes);
    case 5: return walk_packet<5>(tree, leaves, max_depth, rays, max_distance, hits, count, lanes);
    case 6: return walk_packet<6>(tree, leaves, max_depth, rays, max_distance, hits, count, lanes);
    default: return walk_packet<7>(tree, leaves, max_depth, rays, max_distance, hits, count, lanes);
    }
}

}  // namespace

int StackBVH::any_hit_packet(const Ray* rays, const float* max_distance, int count) const {
    static_assert(kShadowPacket == kPacketLanes);
    assert(count >= 0 && count <= kShadowPacket);
    HitRecord hits[kPacketLanes];
    int occluded = 0;
    int walking[8] = {};  // lanes still open, by octant
    for (int lane = 0; lane < count; ++lane) {
        // any_hit's order: the infinite kinds, then the root's box, then the tree.
        bool done = false;
        for (const PrimitiveBase* p : unbounded) {
            if (p->intersect(rays[lane], hits[lane]) && max_distance[lane] > hits[lane].t) {
                done = true;
                break;
            }
        }
        if (done) {
            occluded |= 1 << lane;
        } else if (node_total > 0 && box_test(reinterpret_cast<const float*>(nodes.data()), rays[lane], hits[lane].t)) {
            walking[ray_octant(rays[lane])] |= 1 << lane;
        }
    }
    for (int octant = 0; octant < 8; ++octant) {
        if (walking[octant] != 0) {
            occluded |= walk_octant_packet(octant, nodes.data(), leaves.data(), max_depth, rays, max_distance, hits,
                                           count, walking[octant]);
        }
    }
    return occluded;
}
