#pragma once
// The binary tree the packets walk: the build's tree with the subtree of each block the
// wide copy keeps closed into one leaf node that names the block's first leaf record and
// its shape. The packets then meet the same leaves in the same order from a third of the
// nodes.
#include "geometry/bvh_node.h"
#include "geometry/stack_bvh_storage.h"

// The tree of node_count nodes whose root is tree[0], numbered as the build numbers it,
// with each inner node whose block_shape is set made a leaf and the nodes below it left
// out; the rest keep their order, so each pair of children still shares a cache line.
BlockArray<BVHNode> close_blocks(const BVHNode* tree, int node_count);
