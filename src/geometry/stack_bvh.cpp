#include "geometry/stack_bvh.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The box test reads a node's two corners as six floats.
static_assert(offsetof(BVHNode, bounds_min) == 0 && offsetof(BVHNode, bounds_max) == 3 * sizeof(float));

namespace {

// Traversal stacks up to this many pending nodes live in the caller's frame.
constexpr int kInlineStackSize = 64;
constexpr float kFaceTolerance = 1e-9f;

// What the traversal reads of the ray, copied out of it so that the compiler can keep
// it in registers across the primitives' virtual calls.
struct TraversalRay {
    int8_t slab[6];
    uint8_t sign[3];
    Vec3 origin;
    Vec3 inv_dir;
    explicit TraversalRay(const Ray& ray) : origin(ray.origin), inv_dir(ray.inv_dir) {
        for (int i = 0; i < 6; ++i) slab[i] = ray.slab[i];
        for (int i = 0; i < 3; ++i) sign[i] = ray.sign[i];
    }
};

// Slab test against a box stored as min.x, min.y, min.z, max.x, max.y, max.z, with the
// ray's near/far indices: true when the ray meets the box in front of t_limit and not
// wholly behind the origin. An empty box (lower corner above upper) never passes.
inline bool box_test(const float* box, const TraversalRay& ray, float t_limit) {
    float tmin = (box[ray.slab[1]] - ray.origin.x) * ray.inv_dir.x;
    float tmax = (box[ray.slab[0]] - ray.origin.x) * ray.inv_dir.x;
    const float tymin = (box[ray.slab[3]] - ray.origin.y) * ray.inv_dir.y;
    const float tymax = (box[ray.slab[2]] - ray.origin.y) * ray.inv_dir.y;
    if (tmin > tymax || tymin > tmax) return false;
    if (tymin > tmin) tmin = tymin;
    if (tymax < tmax) tmax = tymax;
    const float tzmin = (box[ray.slab[5]] - ray.origin.z) * ray.inv_dir.z;
    const float tzmax = (box[ray.slab[4]] - ray.origin.z) * ray.inv_dir.z;
    if (tmin > tzmax || tzmin > tmax) return false;
    if (tzmin > tmin) tmin = tzmin;
    if (tzmax < tmax) tmax = tzmax;
    return t_limit > tmin && tmax >= 0;
}

inline const float* node_box(const BVHNode& node) { return reinterpret_cast<const float*>(&node); }

// Pending nodes of trees deeper than the inline stack: one buffer per render thread that
// only grows, so after a thread's first ray no traversal allocates.
uint32_t* deep_stack(size_t size) {
    thread_local std::vector<uint32_t> buffer;
    if (buffer.size() < size) buffer.resize(size);
    return buffer.data();
}

// Walks the tree near child first and calls visit (leaf record) for every leaf whose box
// the ray enters in front of hit.t; stops early when visit returns true.
template <typename Visit>
bool walk_tree(const BVHNode* tree, const LeafRecord* leaves, int max_depth, const Ray& ray, HitRecord& hit,
               Visit visit) {
    const TraversalRay r(ray);
    uint32_t inline_stack[kInlineStackSize];
    uint32_t* stack = max_depth <= kInlineStackSize ? inline_stack : deep_stack(max_depth);
    int pending = 0;  // never more than the depth of the current node
    uint32_t index = 0;
    for (;;) {
        const BVHNode& node = tree[index];
        if (box_test(node_box(node), r, hit.t)) {
            if (!node.is_leaf) {
                // A ray running toward lower coordinates on the split axis meets the
                // right (upper) child first.
                const uint32_t near = r.sign[node.axis];
                assert(pending < max_depth);
                stack[pending++] = node.ptr + 1 - near;
                index = node.ptr + near;
                continue;
            }
            if (visit(leaves[node.ptr])) return true;
        }
        if (pending == 0) return false;
        index = stack[--pending];
    }
}

}  // namespace

StackBVH::StackBVH() { std::printf("BVH node size: %i\n", static_cast<int>(sizeof(BVHNode))); }

float StackBVH::diagonal() const {
    if (bounds_max.x < bounds_min.x || bounds_max.y < bounds_min.y || bounds_max.z < bounds_min.z) {
        return 0;  // empty scene: no size to step by
    }
    return length(bounds_max - bounds_min);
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
    return box_test(box, TraversalRay(ray), hit.t);
}

Vec3 StackBVH::center() const { return (bounds_min + bounds_max) * 0.5f; }
