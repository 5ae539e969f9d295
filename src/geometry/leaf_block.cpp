#include "geometry/leaf_block.h"

#include <cassert>
#include <cstring>

#include "geometry/parallel_chunks.h"

namespace {

// Block shapes of m leaves, numbered by the split's axis, then the left side's leaf
// count, then the left side's shape, then the right side's: shapes_of[m] of them, the
// first numbered first_shape[m].
constexpr uint32_t shapes_of[kBlockLeaves + 1] = {0, 1, 3, 18, 135};
constexpr uint32_t first_shape[kBlockLeaves + 1] = {0, 0, 1, 4, 22};
static_assert(first_shape[kBlockLeaves] + shapes_of[kBlockLeaves] == kBlockShapeCount);

// The place among an m-leaf shape's numbers where the left sides of k leaves begin.
constexpr uint32_t left_sides_before(uint32_t m, uint32_t k) {
    uint32_t before = 0;
    for (uint32_t j = 1; j < k; ++j) before += shapes_of[j] * shapes_of[m - j];
    return before;
}

// Appends the leaves of shape index of m leaves, the first at place first, in the walk
// order of the octant: the upper side first on a split axis the ray runs down.
constexpr void walk_shape(uint32_t m, uint32_t index, int octant, uint32_t first, uint8_t& order, int& placed) {
    if (m == 1) {
        order = static_cast<uint8_t>(order | first << 2 * placed++);
        return;
    }
    const uint32_t axis = index % 3;
    uint32_t rest = index / 3, k = 1;
    while (rest >= shapes_of[k] * shapes_of[m - k]) rest -= shapes_of[k] * shapes_of[m - k], ++k;
    const uint32_t left = rest / shapes_of[m - k], right = rest % shapes_of[m - k];
    if (octant >> axis & 1) {
        walk_shape(m - k, right, octant, first + k, order, placed);
        walk_shape(k, left, octant, first, order, placed);
    } else {
        walk_shape(k, left, octant, first, order, placed);
        walk_shape(m - k, right, octant, first + k, order, placed);
    }
}

constexpr BlockShapes make_block_shapes() {
    BlockShapes all{};
    all.of[0].count = 1;
    for (uint32_t m = 2; m <= kBlockLeaves; ++m) {
        for (uint32_t index = 0; index < shapes_of[m]; ++index) {
            BlockShape& s = all.of[first_shape[m] + index];
            s.count = static_cast<uint8_t>(m);
            for (int octant = 0; octant < 8; ++octant) {
                int placed = 0;
                walk_shape(m, index, octant, 0, s.order[octant], placed);
            }
        }
    }
    return all;
}

// A subtree read as a block: its leaf count (0 where it is none) and its shape's index
// among those of its count.
struct Block {
    uint32_t leaves;
    uint32_t index;
};

constexpr uint32_t kAnyLeaf = ~0u;

// The subtree at x as a block of at most room leaves, each one that may stand in a block.
// A subtree's leaf records follow each other (the build gives them in leaf order), from
// next_leaf on (kAnyLeaf: from the first leaf's, whichever it is).
Block read_block(const BVHNode* tree, const uint8_t* blockable, uint32_t x, uint32_t room, uint32_t& next_leaf) {
    const BVHNode& node = tree[x];
    if (node.is_leaf) {
        if (next_leaf == kAnyLeaf) next_leaf = node.ptr;
        assert(node.ptr == next_leaf);
        ++next_leaf;
        return {blockable[node.ptr] != 0 ? 1u : 0u, 0};
    }
    if (room < 2) return {0, 0};
    const Block left = read_block(tree, blockable, node.ptr, room - 1, next_leaf);
    if (left.leaves == 0) return {0, 0};
    const Block right = read_block(tree, blockable, node.ptr + 1, room - left.leaves, next_leaf);
    if (right.leaves == 0) return {0, 0};
    const uint32_t m = left.leaves + right.leaves;
    return {m, static_cast<uint32_t>(node.axis) +
                   3 * (left_sides_before(m, left.leaves) + left.index * shapes_of[right.leaves] + right.index)};
}

}  // namespace

BlockArray<uint8_t> blockable_leaves(const BVHNode* tree, const LeafRecord* leaves, int node_count) {
    BlockArray<uint8_t> blockable(static_cast<size_t>(node_count + 1) / 2);
#pragma omp parallel for schedule(static) if (node_count > 2 * static_cast<int>(kChunk))
    for (int i = 0; i < node_count; ++i) {
        const BVHNode& node = tree[i];
        if (!node.is_leaf) continue;
        const LeafRecord& leaf = leaves[node.ptr];
        bool same = leaf.kind() != LeafKind::kOther;
        if (same) {
            float box[8];
            leaf_box(leaf, box);
            same = std::memcmp(box, &node.bounds_min, 6 * sizeof(float)) == 0;
        }
        blockable[node.ptr] = same;
    }
    return blockable;
}

uint32_t block_shape_of(const BVHNode* tree, const uint8_t* blockable, uint32_t x) {
    uint32_t next_leaf = kAnyLeaf;
    const Block block = read_block(tree, blockable, x, kBlockLeaves, next_leaf);
    return block.leaves == 0 ? 0 : first_shape[block.leaves] + block.index;
}

constinit const BlockShapes kBlockShapes = make_block_shapes();
