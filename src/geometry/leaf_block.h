#pragma once
// Blocks: binary subtrees of two to kBlockLeaves triangles or spheres whose leaf records
// lie side by side in leaf order, tested by the walks as a unit. A block's shape (its
// leaf count and split axes) gives the binary walk's order of its leaves for every ray
// octant; the walks make the leaves' boxes again from the records (leaf_boxes), so a
// subtree is a block only where those boxes are its nodes' boxes, bit for bit.
#include <cstdint>

#include "geometry/bvh_node.h"
#include "geometry/leaf_record.h"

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

// The block shape of the subtree at node x of a build's tree whose leaves name the given
// records, or 0 where it is no block (a leaf, more than kBlockLeaves leaves, a kind
// without its geometry in its record, or a box the record does not give again).
uint32_t block_shape_of(const BVHNode* tree, const LeafRecord* leaves, uint32_t x);
