#include "geometry/block_tree.h"

#include <cassert>
#include <cstdint>

#include "geometry/parallel_chunks.h"
#include "geometry/wide_tree.h"

namespace {

constexpr uint32_t kLeftOut = ~0u;

}  // namespace

BlockArray<BVHNode> close_blocks(const BVHNode* tree, int node_count) {
    if (node_count == 0) return {};
    const auto count = static_cast<uint32_t>(node_count);
    // place[i]: 1 where node i stays, then its number in the new tree. The nodes below a
    // subtree's root are the range from its first child on, 2m - 2 of them for m leaves.
    BlockArray<uint32_t> place(count);
    const bool shared = count > 2 * kChunk;
    const Chunks part = cut_into_chunks(0, count, shared);
    std::vector<uint32_t> kept(part.count + 1, 0);
#pragma omp parallel if (shared)
    {
#pragma omp for schedule(static)
        for (uint32_t i = 0; i < count; ++i) place[i] = 1;
#pragma omp for schedule(static)
        for (uint32_t i = 0; i < count; ++i) {
            const BVHNode& node = tree[i];
            if (node.is_leaf || node.block_shape == 0) continue;
            const uint32_t below = 2 * uint32_t{kBlockShapes.of[node.block_shape].count} - 2;
            assert(node.ptr + below <= count);
            for (uint32_t j = node.ptr; j < node.ptr + below; ++j) place[j] = 0;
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
            if (node.block_shape != 0) {
                node.ptr = first_leaf_record(tree, i);
                node.is_leaf = true;
            } else {
                assert(place[node.ptr + 1] == place[node.ptr] + 1);
                node.ptr = place[node.ptr];
            }
        }
        closed[place[i]] = node;
    }
    return closed;
}
