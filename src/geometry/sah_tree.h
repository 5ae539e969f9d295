#pragma once
// The binary SAH tree as the build makes it, before the walks' copies are made from it:
// one primitive a leaf, each split chosen by the surface area heuristic over all three
// axes, the nodes numbered in the order a depth-first, left-before-right build makes them
// (so the nodes below a subtree's root are one range), the same for any thread count.
#include <vector>

#include "geometry/bvh_node.h"
#include "geometry/leaf_record.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh_storage.h"

struct SahTree {
    BlockArray<BVHNode> nodes;      // node_count of them, nodes[0] the root; each pair of children in one cache line
    BlockArray<LeafRecord> leaves;  // in leaf order, the order of the nodes' record ranges
    int node_count = 0;             // 2n - 1 for n bounded primitives
    int max_depth = 0;              // of any node, the root being 0
    std::vector<const PrimitiveBase*> unbounded;  // in list order, tested besides the tree
};

// The tree of the list's bounded primitives. One parallel region: forking costs on a busy
// machine.
SahTree build_sah_tree(const std::vector<PrimitiveBase*>& list);
