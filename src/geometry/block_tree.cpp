#include "geometry/block_tree.h"

#include <cassert>
#include <cstdint>

#include "geometry/parallel_chunks.h"
#include "geometry/leaf_block.h"

namespace {

constexpr uint32_t kLeftOut = ~0u;

}  // namespace

BlockArray<BVHNode> close_blocks(const BVHNode* tree, const LeafRecord* leaves, int node_count) {
    if (node_count == 0) return {};
    const auto count = static_cast<uint32_t>(node_count);
    // shape[i]: node i's block shape, 0 where its subtree is no block. place[i]: 1 where
    // node i stays, then its number in the new tree. The nodes below a subtree's root are
    // the range from its first child on, 2m - 2 of them for m leaves.
    BlockArray<uint8_t> shape(count);
    BlockArray<uint32_t> place(count);
    const bool shared = count > 2 * kChunk;
    const Chunks part = cut_into_chunks(0, count, shared);
    std::vector<uint32_t> kept(part.count + 1, 0);
    const auto leave_out_below = [&](uint32_t x) {
        const uint32_t below = 2 * uint32_t{kBlockShapes.of[shape[x]].count} - 2;
        assert(tree[x].ptr + below <= count);
        for (uint32_t j = tree[x].ptr; j < tree[x].ptr + below; ++j) place[j] = 0;
    };
#pragma omp parallel if (shared)
    {
#pragma omp for schedule(static)
        for (uint32_t i = 0; i < count; ++i) {
            shape[i] = static_cast<uint8_t>(block_shape_of(tree, leaves, i));
            place[i] = 1;
        }
        // A block closes where its parent is none.
#pragma omp for schedule(static)
        for (uint32_t i = 0; i < count; ++i) {
            if (tree[i].is_leaf || shape[i] != 0) continue;
            for (uint32_t child = tree[i].ptr; child < tree[i].ptr + 2; ++child) {
                if (shape[child] != 0) leave_out_below(child);
            }
        }
#pragma omp single
        if (shape[0] != 0) leave_out_below(0);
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
