#include "geometry/stack_bvh.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "geometry/slab_test.h"
#include "geometry/traversal_stack.h"

// The box test reads a node's two corners as six floats.
static_assert(offsetof(BVHNode, bounds_min) == 0 && offsetof(BVHNode, bounds_max) == 3 * sizeof(float));

namespace {

constexpr float kFaceTolerance = 1e-9f;

inline const float* node_box(const BVHNode& node) { return reinterpret_cast<const float*>(&node); }

// A far child left for later, with the distance at which the ray enters its box.
struct PendingNode {
    uint32_t index;
    float t_enter;
};

// Walks the tree near child first and calls visit (leaf record) for every leaf whose box
// the ray enters in front of hit.t; stops early when visit returns true. Both children's
// boxes are tested when their parent is reached; a far child waits on the stack with its
// entry distance and is entered if hit.t is still beyond it when it comes off, which is
// what testing its box at that moment would answer.
template <int kOctant, typename Visit>
bool walk_octant(const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray& ray, HitRecord& hit,
                 Visit visit) {
    const PairRay r(ray);
    PendingNode inline_stack[kInlineStackSize];
    PendingNode* stack = max_depth <= kInlineStackSize ? inline_stack : deep_stack<PendingNode>(max_depth);
    int pending = 0;  // never more than the depth of the current node
    uint32_t index = 0;  // a node whose box the ray enters in front of hit.t
    for (;;) {
        const BVHNode& node = tree[index];
        if (node.is_leaf) {
            if (visit(leaves[node.ptr])) return true;
        } else {
            alignas(16) float t_enter[4];
            __m128 entries;
            const int entered = pair_test<kOctant>(node_box(tree[node.ptr]), r, hit.t, entries);
            // A ray running toward lower coordinates on the split axis meets the right
            // (upper) child first.
            const uint32_t near = r.sign[node.axis], far = 1 - near;
            if (entered >> near & 1) {
                if (entered >> far & 1) {
                    assert(pending < max_depth);
                    _mm_store_ps(t_enter, entries);
                    stack[pending++] = {node.ptr + far, t_enter[far]};
                    // Start fetching what the far child will read when it comes off.
                    const BVHNode& later = tree[node.ptr + far];
                    const void* next = later.is_leaf ? static_cast<const void*>(leaves + later.ptr)
                                                     : static_cast<const void*>(tree + later.ptr);
                    _mm_prefetch(static_cast<const char*>(next), _MM_HINT_T0);
                }
                index = node.ptr + near;
                continue;
            }
            if (entered >> far & 1) {
                index = node.ptr + far;
                continue;
            }
        }
        do {
            if (pending == 0) return false;
            --pending;
        } while (!(hit.t > stack[pending].t_enter));
        index = stack[pending].index;
    }
}

// Tests the root's box, then walks with the pair test made for the ray's octant.
template <typename Visit>
bool walk_tree(const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray& ray, HitRecord& hit,
               Visit visit) {
    if (!box_test(node_box(tree[0]), ray, hit.t)) return false;
    switch (ray_octant(ray)) {
    case 0: return walk_octant<0>(tree, leaves, max_depth, ray, hit, visit);
    case 1: return walk_octant<1>(tree, leaves, max_depth, ray, hit, visit);
    case 2: return walk_octant<2>(tree, leaves, max_depth, ray, hit, visit);
    case 3: return walk_octant<3>(tree, leaves, max_depth, ray, hit, visit);
    case 4: return walk_octant<4>(tree, leaves, max_depth, ray, hit, visit);
    case 5: return walk_octant<5>(tree, leaves, max_depth, ray, hit, visit);
    case 6: return walk_octant<6>(tree, leaves, max_depth, ray, hit, visit);
    default: return walk_octant<7>(tree, leaves, max_depth, ray, hit, visit);
    }
}

}  // namespace

StackBVH::StackBVH() { std::printf("BVH node size: %i\n", static_cast<int>(sizeof(BVHNode))); }

float StackBVH::diagonal() const {
    const Bounds3 box{bounds_min, bounds_max};
    return is_empty(box) ? 0 : diagonal_length(box);  // empty scene: no size to step by
}

bool StackBVH::closest_hit(const Ray& ray, HitRecord& hit) const {
    const PrimitiveBase* found = nullptr;
    // The infinite kinds first: a floor's distance then culls every box behind it.
    for (const PrimitiveBase* p : unbounded) {
        if (p->intersect(ray, hit)) found = p;
    }
    if (node_total > 0) {
        walk_tree(nodes.data(), leaves.data(), max_depth, ray, hit, [&](const LeafRecord& leaf) {
            if (leaf_intersect(leaf, ray, hit)) found = leaf.prim;
            return false;
        });
    }
    if (found == nullptr) return false;
    hit.prim = found;
    hit.point = ray.origin + ray.dir * hit.t;
    return true;
}

bool StackBVH::any_hit(const Ray& ray, float max_distance) const {
    // The closest hit's search, stopped once its running distance, which only falls,
    // is below max_distance. Culling boxes at max_distance instead would not be the
    // same: a primitive's distance can round below its box's entry distance.
    HitRecord hit;
    for (const PrimitiveBase* p : unbounded) {
        if (p->intersect(ray, hit) && max_distance > hit.t) return true;
    }
    return node_total > 0 && walk_tree(nodes.data(), leaves.data(), max_depth, ray, hit, [&](const LeafRecord& leaf) {
               return leaf_intersect(leaf, ray, hit) && max_distance > hit.t;
           });
}

bool StackBVH::hit_again(const Ray& ray, HitRecord& hit) const {
    return hit.prim != nullptr && hit.prim->intersect(ray, hit);
}

Vec3 StackBVH::normal_at(Vec3 p) const {
    if (p.x > bounds_max.x - kFaceTolerance) return {1, 0, 0};
    if (p.y > bounds_max.y - kFaceTolerance) return {0, 1, 0};
    if (p.z > bounds_max.z - kFaceTolerance) return {0, 0, 1};
    if (p.x < bounds_min.x + kFaceTolerance) return {-1, 0, 0};
    if (p.y < bounds_min.y + kFaceTolerance) return {0, -1, 0};
    if (p.z < bounds_min.z + kFaceTolerance) return {0, 0, -1};
    return normalized(p - center());
}

bool StackBVH::intersect(const Ray& ray, HitRecord& hit) const {
    const float box[6] = {bounds_min.x, bounds_min.y, bounds_min.z, bounds_max.x, bounds_max.y, bounds_max.z};
    return box_test(box, ray, hit.t);
}

Vec3 StackBVH::center() const { return (bounds_min + bounds_max) * 0.5f; }
