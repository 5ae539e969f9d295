#include "geometry/block_tree.h"

#include <cassert>
#include <cstdint>
#include <vector>

#include "geometry/leaf_block.h"
#include "geometry/parallel_chunks.h"

namespace {

constexpr uint32_t kLeftOut = ~0u;

// A leaf count that stands for more than a block holds.
constexpr int kMany = kBlockLeaves + 1;

// The leaves of the subtree at x, or kMany where it has more than room.
int leaves_within(const BVHNode* tree, uint32_t x, int room) {
    if (tree[x].is_leaf) return 1;
    if (room < 2) return kMany;
    const int left = leaves_within(tree, tree[x].ptr, room - 1);
    if (left == kMany) return kMany;
    const int right = leaves_within(tree, tree[x].ptr + 1, room - left);
    return right == kMany ? kMany : left + right;
}

// Sets shape[] at the largest blocks of the subtree at x (a subtree that is none may hold
// some, where a leaf's box is not the one its record gives).
void find_blocks(const BVHNode* tree, const uint8_t* blockable, uint32_t x, uint8_t* shape) {
    if (tree[x].is_leaf) return;
    shape[x] = static_cast<uint8_t>(block_shape_of(tree, blockable, x));
    if (shape[x] != 0) return;
    find_blocks(tree, blockable, tree[x].ptr, shape);
    find_blocks(tree, blockable, tree[x].ptr + 1, shape);
}

}  // namespace

BlockArray<BVHNode> close_blocks(const BVHNode* tree, const uint8_t* blockable, int node_count) {
    if (node_count == 0) return {};
    const auto count = static_cast<uint32_t>(node_count);
    // leaf_count[i]: node i's leaves, kMany for more. shape[i]: the shape of the block
    // node i stands for, 0 where it stands for none. place[i]: 1 where node i stays, then
    // its number in the new tree. The nodes below a subtree's root are the range from its
    // first child on, 2m - 2 of them for m leaves.
    BlockArray<uint8_t> leaf_count(count), shape(count);
    BlockArray<uint32_t> place(count);
    const bool shared = count > 2 * kChunk;
    const Chunks part = cut_into_chunks(0, count, shared);
    std::vector<uint32_t> kept(part.count + 1, 0);
#pragma omp parallel if (shared)
    {
#pragma omp for schedule(static)
        for (uint32_t i = 0; i < count; ++i) {
            leaf_count[i] = static_cast<uint8_t>(leaves_within(tree, i, kBlockLeaves));
            shape[i] = 0;
            place[i] = 1;
        }
        // The largest blocks: below the nodes of more leaves than a block holds, or the root.
#pragma omp for schedule(static)
        for (uint32_t i = 0; i < count; ++i) {
            if (tree[i].is_leaf || leaf_count[i] != kMany) continue;
            for (uint32_t child = tree[i].ptr; child < tree[i].ptr + 2; ++child) {
                if (leaf_count[child] != kMany) find_blocks(tree, blockable, child, shape.data());
            }
        }
#pragma omp single
        if (leaf_count[0] != kMany) find_blocks(tree, blockable, 0, shape.data());
#pragma omp for schedule(static)
        for (uint32_t i = 0; i < count; ++i) {
            if (shape[i] == 0) continue;
            const uint32_t below = 2 * uint32_t{kBlockShapes.of[shape[i]].count} - 2;
            assert(tree[i].ptr + below <= count);
            for (uint32_t j = tree[i].ptr; j < tree[i].ptr + below; ++j) place[j] = 0;
        }
#pragma omp for schedule(static)
        for (uint32_t c = 0; c < part.count; ++c) {
            uint32_t n = 0;
            for (uint32_t i = part.from(c); i < part.to(c); ++i) n += place[i];
            kept[c + 1] = n;
        }
#pragma omp single
        for (uint32_t c = 0; c < part.count; ++c) kept[c + 1] += kept[c];
#pragma omp for schedule(static)
        for (uint32_t c = 0; c < part.count; ++c) {
            uint32_t next = kept[c];
            for (uint32_t i = part.from(c); i < part.to(c); ++i) place[i] = place[i] != 0 ? next++ : kLeftOut;
        }
    }
    // Left-out ranges are of even length and pairs of children start at odd numbers, so
    // they still do: the same lead of one node keeps each pair in one cache line.
    BlockArray<BVHNode> closed(kept[part.count], 1);
#pragma omp parallel for schedule(static) if (shared)
    for (uint32_t i = 0; i < count; ++i) {
        if (place[i] == kLeftOut) continue;
        BVHNode node = tree[i];
        if (!node.is_leaf) {
            if (shape[i] != 0) {
                node.ptr = first_leaf_record(tree, i);
                node.is_leaf = true;
                node.block_shape = shape[i];
            } else {
                assert(place[node.ptr + 1] == place[node.ptr] + 1);
                node.ptr = place[node.ptr];
            }
        }
        closed[place[i]] = node;
    }
    return closed;
}
