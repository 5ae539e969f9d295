#pragma once
// A node of the binary SAH tree.
#include <cstdint>

#include "core/bounds3.h"
#include "core/vec3.h"

// 32 bytes: the two children of an inner node sit side by side, so one index serves both.
struct alignas(16) BVHNode {
    Vec3 bounds_min{kEmptyBoxLimit, kEmptyBoxLimit, kEmptyBoxLimit};
    Vec3 bounds_max{-kEmptyBoxLimit, -kEmptyBoxLimit, -kEmptyBoxLimit};
    // Leaf: index of its (block's first) record in the leaf records, which names its
    // primitive. Inner node: index of the left child; the right child follows it.
    uint32_t ptr = 0;
    bool is_leaf = false;
    int8_t axis = 0;
    // In the packets' tree, a leaf that stands for a block: its shape (kBlockShapes);
    // else 0.
    uint8_t block_shape = 0;

    Bounds3 box() const { return {bounds_min, bounds_max}; }
};
static_assert(sizeof(BVHNode) == 32);

// The leaf record index of the first leaf below node x.
inline uint32_t first_leaf_record(const BVHNode* tree, uint32_t x) {
    while (!tree[x].is_leaf) x = tree[x].ptr;
    return tree[x].ptr;
}
