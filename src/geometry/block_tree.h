#pragma once
// The binary tree the packets walk: the build's tree with each largest subtree that is a
// block (leaf_block.h) closed into one leaf node that names the block's first leaf
// record and its shape. The packets meet the same leaves in the same order from fewer
// nodes.
#include "geometry/bvh_node.h"
#include "geometry/stack_bvh_storage.h"

// The build's tree of node_count nodes whose root is tree[0], with its blockable_leaves,
// with its blocks closed and the nodes below them left out; the rest keep their order, so
// each pair of children still shares a cache line.
BlockArray<BVHNode> close_blocks(const BVHNode* tree, const uint8_t* blockable, int node_count);
