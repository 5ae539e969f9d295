// The AVX walks pass 32-byte vectors between functions that are all inlined into one AVX2
// function; GCC warns of the calling convention those calls would have.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "geometry/stack_bvh.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug_log.h"
#include "geometry/simd_lanes.h"
#include "geometry/slab_test.h"
#include "geometry/traversal_stack.h"

// The box test reads a node's two corners as six floats.
static_assert(offsetof(BVHNode, bounds_min) == 0 && offsetof(BVHNode, bounds_max) == 3 * sizeof(float));

namespace {

constexpr float kFaceTolerance = 1e-9f;

// A child left for later, with the distance at which the ray enters its box, and its
// block shape.
struct PendingNode {
    uint32_t child;
    float t_enter;
    uint32_t shape;
};

// Pending entries the walk keeps in its own frame; deeper trees use deep_stack.
constexpr int kWideInlineStack = 128;

// Visits a block's leaves in the walk order of the octant, each whose box the ray enters
// in front of hit.t, as the binary walk meets them; stops early when visit returns true.
// The boxes are tested at once against the hit.t the block is met with; a leaf after the
// first is then visited where hit.t is still beyond its entry distance.
template <int kOctant, typename Visit>
[[gnu::always_inline]] inline bool visit_block(const LeafRecord* first, uint32_t shape, const Ray& ray,
                                               HitRecord& hit, const Visit& visit) {
    const BlockShape& block = kBlockShapes.of[shape];
    alignas(16) float planes[6][4], t_enter[4];
    leaf_boxes(first, block.count, planes);
    const int entered = wide_test<SseLanes, kOctant, 4>(planes, WideRay<SseLanes>(ray), hit.t, t_enter);
    unsigned order = block.order[kOctant];
    for (int k = 0; k < block.count; ++k, order >>= 2) {
        const unsigned at = order & 3;
        if ((entered >> at & 1) && hit.t > t_enter[at] && visit(first[at])) return true;
    }
    return false;
}

// Walks the wide tree in the binary walk's order and calls visit (leaf record) for every
// leaf whose box the ray enters in front of hit.t; stops early when visit returns true.
// A block's slot box decides whether its leaves' own boxes are tested (visit_block).
// A node's boxes are tested when it is reached, L::kCount at a time; the entered children
// after the first wait on the stack with their entry distances and are entered if hit.t
// is still beyond them when they come off, which is what testing their boxes then would
// answer.
template <typename L, int kOctant, typename Visit>
[[gnu::always_inline]] inline bool walk_octant(const WideNode* tree, const LeafRecord* leaves, int stack_bound,
                                               const Ray& ray, HitRecord& hit, const Visit& visit) {
    const WideRay<L> r(ray);
    PendingNode inline_stack[kWideInlineStack];
    PendingNode* stack = stack_bound <= kWideInlineStack ? inline_stack : deep_stack<PendingNode>(stack_bound);
    int pending = 0;
    uint32_t child = 0;  // the root, or a child whose box the ray enters in front of hit.t
    uint32_t shape = 0;  // the child's block shape
    for (;;) {
        if (child & kWideLeaf) {
            const LeafRecord* first = leaves + (child & ~kWideLeaf);
            if (shape == 0 ? visit(*first) : visit_block<kOctant>(first, shape, ray, hit, visit)) return true;
        } else {
            const WideNode& node = tree[child];
            alignas(32) float t_enter[kWideWidth];
            const int entered = wide_test<L, kOctant>(node.planes, r, hit.t, t_enter);
            if (entered != 0) {
                // The entered children in walk order; all but the first go on the
                // stack, the nearest in order on top.
                PendingNode next[kWideWidth];
                int count = 0;
                for (unsigned order = node.order[kOctant], left = std::popcount(static_cast<unsigned>(entered));
                     left > 0; order >>= 3) {
                    const unsigned slot = order & 7;
                    if (entered >> slot & 1)
                        next[count++] = {node.child[slot], t_enter[slot], node.block_shape(slot)}, --left;
                }
                while (count > 1) {
                    assert(pending < stack_bound);
                    stack[pending++] = next[--count];
                }
                child = next[0].child;
                shape = next[0].shape;
                continue;
            }
        }
        do {
            if (pending == 0) return false;
            --pending;
        } while (!(hit.t > stack[pending].t_enter));
        child = stack[pending].child;
        shape = stack[pending].shape;
    }
}

// The walk of each octant in four SSE lanes, and in eight AVX lanes (each walk one
// function, all of it inline, for the AVX2 target).
struct SseWalk {
    template <int kOctant, typename Visit>
    static bool walk(const WideNode* tree, const LeafRecord* leaves, int bound, const Ray& ray, HitRecord& hit,
                     const Visit& visit) {
        return walk_octant<SseLanes, kOctant>(tree, leaves, bound, ray, hit, visit);
    }
};
struct AvxWalk {
    template <int kOctant, typename Visit>
    [[gnu::target("avx2"), gnu::flatten]] static bool walk(const WideNode* tree, const LeafRecord* leaves, int bound,
                                                         const Ray& ray, HitRecord& hit, const Visit& visit) {
        return walk_octant<AvxLanes, kOctant>(tree, leaves, bound, ray, hit, visit);
    }
};

// Walks with the box test made for the ray's octant. The root's own box needs no test:
// a box inside it never passes where it fails.
template <typename Walk, typename Visit>
bool walk_by_octant(const WideTree& wide, const LeafRecord* leaves, const Ray& ray, HitRecord& hit,
                    const Visit& visit) {
    const WideNode* tree = wide.root();
    const int bound = wide.stack_bound();
    switch (ray_octant(ray)) {
    case 0: return Walk::template walk<0>(tree, leaves, bound, ray, hit, visit);
    case 1: return Walk::template walk<1>(tree, leaves, bound, ray, hit, visit);
    case 2: return Walk::template walk<2>(tree, leaves, bound, ray, hit, visit);
    case 3: return Walk::template walk<3>(tree, leaves, bound, ray, hit, visit);
    case 4: return Walk::template walk<4>(tree, leaves, bound, ray, hit, visit);
    case 5: return Walk::template walk<5>(tree, leaves, bound, ray, hit, visit);
    case 6: return Walk::template walk<6>(tree, leaves, bound, ray, hit, visit);
    default: return Walk::template walk<7>(tree, leaves, bound, ray, hit, visit);
    }
}

template <typename Visit>
bool walk_tree(const WideTree& wide, const LeafRecord* leaves, const Ray& ray, HitRecord& hit, const Visit& visit) {
    if constexpr (ORVEX_AVX_WALK) {
        if (avx_lanes) return walk_by_octant<AvxWalk>(wide, leaves, ray, hit, visit);
    }
    return walk_by_octant<SseWalk>(wide, leaves, ray, hit, visit);
}

}  // namespace

StackBVH::StackBVH() { debug_log(3, "BVH node size: %i\n", static_cast<int>(sizeof(BVHNode))); }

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
    const LeafRecord* found_leaf = nullptr;
    const PrimitiveBase* const* list = listed_entries();
    if (node_total > 0) {
        walk_tree(wide, leaves.data(), ray, hit, [&](const LeafRecord& leaf) {
            if (leaf_intersect(leaf, list, ray, hit)) found_leaf = &leaf;
            return false;
        });
    }
    int32_t face = -1;
    if (found_leaf != nullptr) found = leaf_primitive(*found_leaf, list, face);
    if (found == nullptr) return false;
    hit.prim = found;
    hit.face = face;
    if (face >= 0) hit.facet = leaf_normal(*found_leaf);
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
    if (node_total == 0) return false;
    const PrimitiveBase* const* list = listed_entries();
    return walk_tree(wide, leaves.data(), ray, hit, [&](const LeafRecord& leaf) {
        return leaf_intersect(leaf, list, ray, hit) && max_distance > hit.t;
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
