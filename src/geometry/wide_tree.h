#pragma once
// The binary tree collapsed into a tree of up to eight children a node, for the single-ray
// walks: one AVX test (or two SSE tests) decides eight boxes where the binary walk needs
// three levels. A wide
// node holds a cut of a binary subtree (its root's children, some expanded into theirs),
// and for each ray octant the order in which the binary walk, near child first, reaches
// the cut's nodes. A walk that takes a node's entered children in that order meets the
// same leaves in the same order as the binary walk: a box inside another never passes
// where the outer one fails, so the boxes skipped on the way decide nothing.
//
// A cut's entry that is a block (leaf_block.h) is a child of its own, no wide node: that
// spares the small wide nodes that would hold such subtrees, most of the tree's. Cuts
// grow over blocks first, so that a small tree stays one node.
#include <cstdint>

#include "geometry/leaf_block.h"
#include "geometry/stack_bvh_storage.h"

// A child that is a leaf or a block: its (first) leaf record's index with this bit set.
inline constexpr uint32_t kWideLeaf = 0x80000000u;

// The most children a wide node has.
inline constexpr int kWideWidth = 8;

struct alignas(64) WideNode {
    // The children's boxes by plane, as wide_test reads them: lower x, y, z, upper x, y, z.
    // Unused slots hold the empty box, which no ray enters.
    float planes[6][kWideWidth];
    uint32_t child[kWideWidth];  // a wide node's index, or a (first) leaf record's index | kWideLeaf
    // By ray octant: the slots in walk order, three bits each, the first in the lowest
    // bits. The top byte of order[s] is slot s's block shape (0 for a leaf or a node).
    uint32_t order[8];

    uint32_t block_shape(unsigned slot) const { return order[slot] >> 24; }
};
static_assert(sizeof(WideNode) == 256);

class WideTree {
public:
    // Collapses the build's binary tree of node_count nodes whose root is binary[0], with
    // its blockable_leaves.
    void collapse(const BVHNode* binary, const uint8_t* blockable, int node_count);
    const WideNode* root() const { return nodes.data(); }
    // The most entries a walk leaves pending at once.
    int stack_bound() const { return pending_bound; }

private:
    BlockArray<WideNode> nodes;
    int pending_bound = 0;
};
