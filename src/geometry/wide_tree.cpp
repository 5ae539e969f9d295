#include "geometry/wide_tree.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "core/bounds3.h"
#include "geometry/leaf_block.h"
#include "geometry/parallel_chunks.h"
#include "geometry/stack_bvh.h"

namespace {

// Subtrees the top levels hand out to the threads, and the size of tree (binary nodes)
// from which they are worth the threads' start: as the build, on all threads past kChunk
// primitives.
constexpr size_t kSubtrees = 256;
constexpr int kParallelNodes = 2 * static_cast<int>(kChunk);

// The cut of a binary node's subtree that one wide node holds, in the binary tree's
// left-to-right order: the binary node's children, then, while fewer than kWideWidth
// entries, the inner entry of largest surface area replaced in place by its own children.
// The binary nodes it expanded, the splits: each one's entries are slots [lo, hi), those
// of its left child [lo, mid). A tree of one leaf is its own cut, with no splits.
struct CutSplit {
    uint8_t lo, mid, hi, axis;
};
struct Cut {
    uint32_t node[kWideWidth];
    uint8_t shape[kWideWidth];  // each entry's block shape, 0 where it is none
    bool inner[kWideWidth];     // entries that are inner nodes and no block: wide nodes below
    int size;
    CutSplit split[kWideWidth - 1];
    int splits;
};

// The cut of binary node x: grown as far as the subtree allows, so that a small tree
// stays one node; then each inner entry that can be a block is one, and no wide node.
Cut choose_cut(const BVHNode* tree, const uint8_t* blockable, uint32_t x) {
    Cut cut{};
    cut.size = 1;
    // Each entry's area, read once from its node; leaves are never expanded.
    float area[kWideWidth];
    const auto enter = [&](int s, uint32_t n) {
        cut.node[s] = n;
        cut.inner[s] = !tree[n].is_leaf;
        area[s] = cut.inner[s] ? surface_area(tree[n].box()) : 0;
    };
    enter(0, x);
    while (cut.size < kWideWidth) {
        int widest = -1;
        for (int s = 0; s < cut.size; ++s) {
            if (cut.inner[s] && (widest < 0 || area[s] > area[widest])) widest = s;
        }
        if (widest < 0) break;
        const BVHNode& parent = tree[cut.node[widest]];
        for (int s = cut.size; s > widest + 1; --s) {
            cut.node[s] = cut.node[s - 1];
            cut.inner[s] = cut.inner[s - 1];
            area[s] = area[s - 1];
        }
        enter(widest, parent.ptr);
        enter(widest + 1, parent.ptr + 1);
        ++cut.size;
        // The new slot widest + 1 widens the splits holding widest and moves those after it.
        const auto w = static_cast<uint8_t>(widest);
        for (int k = 0; k < cut.splits; ++k) {
            CutSplit& sp = cut.split[k];
            sp.lo += sp.lo > w;
            sp.mid += sp.mid > w;
            sp.hi += sp.hi > w;
        }
        cut.split[cut.splits++] = {w, static_cast<uint8_t>(w + 1), static_cast<uint8_t>(w + 2),
                                   static_cast<uint8_t>(parent.axis)};
    }
    for (int s = 0; s < cut.size; ++s) {
        if (!cut.inner[s]) continue;
        cut.shape[s] = static_cast<uint8_t>(block_shape_of(tree, blockable, cut.node[s]));
        cut.inner[s] = cut.shape[s] == 0;
    }
    return cut;
}

// One byte a slot: 1 in the bytes of slots [from, to).
uint64_t slot_bytes(int from, int to) {
    const auto below = [](int n) { return n == 0 ? 0 : 0x0101010101010101ull >> 8 * (kWideWidth - n); };
    return below(to) - below(from);
}

// The walk order of the cut's slots for each ray octant. The binary walk enters a node's
// right (upper) child first where the ray runs toward lower coordinates on its split
// axis. A slot's rank is the number of entries the walk reaches before it: at each split
// that holds it, the other side's entries if the walk takes that side first. So with one
// byte a slot, ahead[a][0] counts the left sides ahead of the right where the walk takes
// left first on axis a, ahead[a][1] the right sides ahead of the left where it takes right
// first, and an octant's ranks are three of the six summed. Unused slots come last, in
// slot order.
void fill_orders(const Cut& cut, uint32_t* order) {
    static_assert(kWideWidth == 8, "a rank a byte in 64 bits");
    uint64_t ahead[3][2] = {};
    for (int k = 0; k < cut.splits; ++k) {
        const CutSplit& sp = cut.split[k];
        ahead[sp.axis][0] += (sp.mid - sp.lo) * slot_bytes(sp.mid, sp.hi);
        ahead[sp.axis][1] += (sp.hi - sp.mid) * slot_bytes(sp.lo, sp.mid);
    }
    uint64_t unused = 0;
    for (int s = cut.size; s < kWideWidth; ++s) unused |= uint64_t(s) << 8 * s;
    for (int octant = 0; octant < 8; ++octant) {
        const uint64_t ranks = unused + ahead[0][octant & 1] + ahead[1][octant >> 1 & 1] + ahead[2][octant >> 2 & 1];
        uint32_t slots = 0;
        for (int s = 0; s < kWideWidth; ++s) slots |= static_cast<uint32_t>(s) << 3 * (ranks >> 8 * s & 0xff);
        order[octant] = slots;
    }
}

// Fills a wide node from its cut; inner children are numbered by the caller.
void fill_node(const BVHNode* tree, const Cut& cut, WideNode& node) {
    for (int s = 0; s < kWideWidth; ++s) {
        const Bounds3 box = s < cut.size ? tree[cut.node[s]].box() : Bounds3{};
        const float planes[6] = {box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z};
        for (int p = 0; p < 6; ++p) node.planes[p][s] = planes[p];
        node.child[s] = s < cut.size && !cut.inner[s] ? first_leaf_record(tree, cut.node[s]) | kWideLeaf : kWideLeaf;
    }
    fill_orders(cut, node.order);
    for (int s = 0; s < cut.size; ++s) node.order[s] |= static_cast<uint32_t>(cut.shape[s]) << 24;
}

// A binary node whose cut is a wide node yet to be numbered: the wide node (and slot)
// that points to it, and its level below the subtree's root (which is level 1).
struct PendingCut {
    uint32_t binary;
    uint32_t parent;
    int slot;
    int level;
};

// Numbers the wide nodes of the subtree whose root is binary node x from first on, depth
// first, and fills them (with nodes null, only counts them). Returns how many, and in
// levels the subtree's depth.
uint32_t collapse_subtree(const BVHNode* tree, const uint8_t* blockable, uint32_t x, WideNode* nodes, uint32_t first,
                          int& levels) {
    std::vector<PendingCut> todo{{x, 0, -1, 1}};
    uint32_t next = first;
    int deepest = 0;
    while (!todo.empty()) {
        const PendingCut task = todo.back();
        todo.pop_back();
        const uint32_t index = next++;
        deepest = std::max(deepest, task.level);
        const Cut cut = choose_cut(tree, blockable, task.binary);
        if (nodes != nullptr) {
            if (task.slot >= 0) nodes[task.parent].child[task.slot] = index;
            fill_node(tree, cut, nodes[index]);
        }
        for (int s = cut.size - 1; s >= 0; --s) {
            if (cut.inner[s]) todo.push_back({cut.node[s], index, s, task.level + 1});
        }
    }
    levels = deepest;
    return next - first;
}

}  // namespace

void WideTree::collapse(const BVHNode* binary, const uint8_t* blockable, int node_count) {
    nodes = {};
    pending_bound = 0;
    if (node_count == 0) return;
    // The top levels, breadth first, until a level holds enough subtrees to share out
    // among the threads; each subtree below is then numbered depth first (its nodes one
    // block, each node's first child next to it) by one thread. The numbering does not
    // depend on the thread count.
    std::vector<uint32_t> top, level{0};
    int top_levels = 0;
    while (!level.empty() && level.size() < kSubtrees) {
        top.insert(top.end(), level.begin(), level.end());
        ++top_levels;
        std::vector<uint32_t> below;
        for (uint32_t x : level) {
            const Cut cut = choose_cut(binary, blockable, x);
            for (int s = 0; s < cut.size; ++s) {
                if (cut.inner[s]) below.push_back(cut.node[s]);
            }
        }
        level = std::move(below);
    }
    const std::vector<uint32_t>& subtrees = level;

    const int count = static_cast<int>(subtrees.size());
    std::vector<uint32_t> first(count + 1);
    std::vector<int> depth(count);
    const bool threads = node_count > kParallelNodes;
#pragma omp parallel for schedule(dynamic, 1) if (threads)
    for (int f = 0; f < count; ++f) first[f + 1] = collapse_subtree(binary, blockable, subtrees[f], nullptr, 0, depth[f]);
    first[0] = static_cast<uint32_t>(top.size());
    for (int f = 0; f < count; ++f) first[f + 1] += first[f];

    // Each wide node stands for a distinct inner binary node, or for the one leaf of a
    // tree of one.
    const uint32_t total = first[count];
    assert(total >= 1 && total <= static_cast<uint32_t>(std::max(1, (node_count - 1) / 2)));
    nodes = BlockArray<WideNode>(total);
    // The top nodes' children take the next numbers breadth first; those past the top
    // are the subtrees' roots.
    const uint32_t top_count = static_cast<uint32_t>(top.size());
    uint32_t next = 1;
    for (uint32_t k = 0; k < top_count; ++k) {
        const Cut cut = choose_cut(binary, blockable, top[k]);
        fill_node(binary, cut, nodes[k]);
        for (int s = 0; s < cut.size; ++s) {
            if (!cut.inner[s]) continue;
            const uint32_t id = next++;
            nodes[k].child[s] = id < top_count ? id : first[id - top_count];
        }
    }
    assert(next == top_count + static_cast<uint32_t>(count));
#pragma omp parallel for schedule(dynamic, 1) if (threads)
    for (int f = 0; f < count; ++f) {
        int levels = 0;
        collapse_subtree(binary, blockable, subtrees[f], nodes.data(), first[f], levels);
    }
    // A walk leaves at most all but one child pending for each node on its way down.
    const int deepest = count > 0 ? *std::max_element(depth.begin(), depth.end()) : 0;
    pending_bound = (kWideWidth - 1) * (top_levels + deepest);
}
