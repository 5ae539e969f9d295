#pragma once
// The scene's accelerator: a binary SAH bounding volume hierarchy searched with an
// explicit stack; packets of rays walk the binary tree, single rays its eight-wide copy
// (WideTree), both in the same order. Its own bounds (as a PrimitiveBase) are the scene
// bounds.
#include <cstdint>
#include <vector>

#include "core/bounds3.h"
#include "geometry/leaf_record.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh_storage.h"
#include "geometry/wide_tree.h"

// 32 bytes: the two children of an inner node sit side by side, so one index serves both.
struct alignas(16) BVHNode {
    Vec3 bounds_min{kEmptyBoxLimit, kEmptyBoxLimit, kEmptyBoxLimit};
    Vec3 bounds_max{-kEmptyBoxLimit, -kEmptyBoxLimit, -kEmptyBoxLimit};
    // Leaf: index of its record in the accelerator's leaf records, which names its
    // primitive. Inner node: index of the left child; the right child follows it.
    uint32_t ptr = 0;
    bool is_leaf = false;
    int8_t axis = 0;

    Bounds3 box() const { return {bounds_min, bounds_max}; }
};
static_assert(sizeof(BVHNode) == 32);

// The most rays closest_hit_packet and any_hit_packet take at once.
inline constexpr int kRayPacket = 8;

// The operations an accelerator offers its users.
class Accelerator {
public:
    virtual ~Accelerator() = default;
    virtual void build(const std::vector<PrimitiveBase*>& list) = 0;
    virtual float diagonal() const = 0;
    virtual bool closest_hit(const Ray& ray, HitRecord& hit) const = 0;
    virtual bool hit_again(const Ray& ray, HitRecord& hit) const = 0;
    // Whether closest_hit from 1e37 finds a hit nearer than max_distance (strictly),
    // answered without always searching on to the nearest.
    virtual bool any_hit(const Ray& ray, float max_distance) const = 0;
    // closest_hit of count rays (at most kRayPacket) at once, each into its own hit
    // record: bit i of the answer is closest_hit (rays[i], hits[i]), and hits[i] is what
    // that call leaves. Rays through neighbouring pixels share most of their walk.
    virtual int closest_hit_packet(const Ray* rays, HitRecord* hits, int count) const {
        int found = 0;
        for (int i = 0; i < count; ++i) found |= closest_hit(rays[i], hits[i]) ? 1 << i : 0;
        return found;
    }
    // any_hit of count rays (at most kRayPacket) at once: bit i of the answer is
    // any_hit (rays[i], max_distance[i]). Rays from one point towards nearby points share
    // most of their walk.
    virtual int any_hit_packet(const Ray* rays, const float* max_distance, int count) const {
        int occluded = 0;
        for (int i = 0; i < count; ++i) occluded |= any_hit(rays[i], max_distance[i]) ? 1 << i : 0;
        return occluded;
    }
};

class StackBVH final : public Accelerator, public PrimitiveBase {
public:
    StackBVH();
    void build(const std::vector<PrimitiveBase*>& list) override;
    float diagonal() const override;
    bool closest_hit(const Ray& ray, HitRecord& hit) const override;
    bool hit_again(const Ray& ray, HitRecord& hit) const override;
    bool any_hit(const Ray& ray, float max_distance) const override;
    int closest_hit_packet(const Ray* rays, HitRecord* hits, int count) const override;
    int any_hit_packet(const Ray* rays, const float* max_distance, int count) const override;

    // As a PrimitiveBase: the box of the scene bounds.
    Vec3 normal_at(Vec3 p) const override;
    bool intersect(const Ray& ray, HitRecord& hit) const override;
    Vec3 center() const override;

    // Inspection for tests and statistics.
    int node_count() const { return node_total; }
    const BVHNode* root() const { return nodes.data(); }
    const PrimitiveBase* leaf_primitive(const BVHNode& leaf) const { return leaves[leaf.ptr].prim; }
    const std::vector<const PrimitiveBase*>& unbounded_prims() const { return unbounded; }

private:
    // 2n - 1 nodes in one block, placed so that each pair of children shares a cache line.
    BlockArray<BVHNode> nodes;
    BlockArray<LeafRecord> leaves;  // in leaf order, the order of the nodes' record ranges
    WideTree wide;                  // the single-ray walks' copy of the tree
    int32_t next_node = 0;
    int node_total = 0;
    int max_depth = 0;  // sizes the packet walks' stack
    std::vector<const PrimitiveBase*> unbounded;  // tested besides the tree
};
