#pragma once
// Blocks: binary subtrees of two to kBlockLeaves triangles or spheres whose leaf records
// lie side by side in leaf order, tested by the walks as a unit. A block's shape (its
// leaf count and split axes) gives the binary walk's order of its leaves for every ray
// octant; the walks make the leaves' boxes again from the records (leaf_boxes), so a
// subtree is a block only where those boxes are its nodes' boxes, bit for bit.
#include <cstdint>

#include "geometry/bvh_node.h"
#include "geometry/leaf_record.h"
#include "geometry/stack_bvh_storage.h"

// The most leaves a block holds.
inline constexpr int kBlockLeaves = 4;

// A block's shape: its leaf count, and for each ray octant its leaves' places from the
// first record in walk order, two bits each, the first in the lowest bits. Shapes are
// numbered from 1 (the shape and split axes of the subtree); 0 is a single leaf.
struct BlockShape {
    uint8_t count;
    uint8_t order[8];
};
inline constexpr int kBlockShapeCount = 1 + 3 + 18 + 135;  // two to four leaves, three axes a split
struct BlockShapes {
    BlockShape of[kBlockShapeCount];
};
extern const BlockShapes kBlockShapes;

// For each leaf record of a build's tree of node_count nodes, 1 where the leaf may stand
// in a block: a triangle or sphere whose box made from its record is its node's box.
BlockArray<uint8_t> blockable_leaves(const BVHNode* tree, const LeafRecord* leaves, int node_count);

// The block shape of the subtree at node x of a build's tree, or 0 where it is no block
// (a leaf, more than kBlockLeaves leaves, or a leaf that may not stand in one).
uint32_t block_shape_of(const BVHNode* tree, const uint8_t* blockable, uint32_t x);
