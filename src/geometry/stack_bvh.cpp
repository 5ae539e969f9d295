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

// A child left for later, with the distance at which the ray enters its box.
struct PendingNode {
    uint32_t child;
    float t_enter;
};

// Pending entries the walk keeps in its own frame; deeper trees use deep_stack.
constexpr int kWideInlineStack = 128;

// Walks the wide tree in the binary walk's order and calls visit (leaf record) for every
// leaf whose box the ray enters in front of hit.t; stops early when visit returns true.
// A node's four boxes are tested when it is reached; the entered children after the
// first wait on the stack with their entry distances and are entered if hit.t is still
// beyond them when they come off, which is what testing their boxes then would answer.
template <int kOctant, typename Visit>
bool walk_octant(const WideNode* tree, const LeafRecord* leaves, int stack_bound, const Ray& ray, HitRecord& hit,
                 const Visit& visit) {
    const WideRay r(ray);
    PendingNode inline_stack[kWideInlineStack];
    PendingNode* stack = stack_bound <= kWideInlineStack ? inline_stack : deep_stack<PendingNode>(stack_bound);
    int pending = 0;
    uint32_t child = 0;  // the root, or a child whose box the ray enters in front of hit.t
    for (;;) {
        if (child & kWideLeaf) {
            if (visit(leaves[child & ~kWideLeaf])) return true;
        } else {
            const WideNode& node = tree[child];
            __m128 entries;
            const int entered = wide_test<kOctant>(node.planes, r, hit.t, entries);
            if (entered != 0) {
                alignas(16) float t_enter[4];
                _mm_store_ps(t_enter, entries);
                // The entered children in walk order; all but the first go on the
                // stack, the nearest in order on top.
                PendingNode next[4];
                int count = 0;
                for (unsigned order = node.order[kOctant], k = 0; k < 4; ++k, order >>= 2) {
                    const unsigned slot = order & 3;
                    if (entered >> slot & 1) next[count++] = {node.child[slot], t_enter[slot]};
                }
                while (count > 1) {
                    assert(pending < stack_bound);
                    stack[pending++] = next[--count];
                }
                child = next[0].child;
                continue;
            }
        }
        do {
            if (pending == 0) return false;
            --pending;
        } while (!(hit.t > stack[pending].t_enter));
        child = stack[pending].child;
    }
}

// Walks with the box test made for the ray's octant. The root's own box needs no test:
// a box inside it never passes where it fails.
template <typename Visit>
bool walk_tree(const WideTree& wide, const LeafRecord* leaves, const Ray& ray, HitRecord& hit, const Visit& visit) {
    const WideNode* tree = wide.root();
    const int bound = wide.stack_bound();
    switch (ray_octant(ray)) {
    case 0: return walk_octant<0>(tree, leaves, bound, ray, hit, visit);
    case 1: return walk_octant<1>(tree, leaves, bound, ray, hit, visit);
    case 2: return walk_octant<2>(tree, leaves, bound, ray, hit, visit);
    case 3: return walk_octant<3>(tree, leaves, bound, ray, hit, visit);
    case 4: return walk_octant<4>(tree, leaves, bound, ray, hit, visit);
    case 5: return walk_octant<5>(tree, leaves, bound, ray, hit, visit);
    case 6: return walk_octant<6>(tree, leaves, bound, ray, hit, visit);
    default: return walk_octant<7>(tree, leaves, bound, ray, hit, visit);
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
        walk_tree(wide, leaves.data(), ray, hit, [&](const LeafRecord& leaf) {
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
    return node_total > 0 && walk_tree(wide, leaves.data(), ray, hit, [&](const LeafRecord& leaf) {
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
