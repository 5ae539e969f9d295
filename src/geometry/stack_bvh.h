#pragma once
// The scene's accelerator: a binary SAH bounding volume hierarchy (sah_tree.h) searched
// with an explicit stack; single rays walk its eight-wide copy (WideTree), packets of rays
// the binary tree with the wide copy's blocks closed (block_tree.h), both in the binary
// walk's order. Its own bounds (as a PrimitiveBase) are the scene bounds.
#include <cstdint>
#include <vector>

#include "core/bounds3.h"
#include "geometry/bvh_node.h"
#include "geometry/leaf_record.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh_storage.h"
#include "geometry/wide_tree.h"

// The most rays closest_hit_packet and any_hit_packet take at once.
inline constexpr int kRayPacket = 8;

// The operations an accelerator offers its users.
class Accelerator {
public:
    virtual ~Accelerator() = default;
    // The hits name the list's records: the list must keep its entries in their places
    // until the next build.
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

    // Inspection for tests and statistics: the build's node count.
    int node_count() const { return node_total; }
    const std::vector<const PrimitiveBase*>& unbounded_prims() const { return unbounded; }

private:
    const PrimitiveBase* const* listed_entries() const { return listed != nullptr ? listed->data() : nullptr; }

    // The packets' tree, each pair of children in one cache line.
    BlockArray<BVHNode> nodes;
    BlockArray<LeafRecord> leaves;  // in leaf order, the order of the nodes' record ranges
    const std::vector<PrimitiveBase*>* listed = nullptr;  // what the leaf records' indices name
    WideTree wide;                  // the single-ray walks' copy of the tree
    int node_total = 0;
    int max_depth = 0;  // sizes the packet walks' stack
    std::vector<const PrimitiveBase*> unbounded;  // tested besides the tree
};
