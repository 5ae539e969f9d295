#include "geometry/wide_tree.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

#include "core/bounds3.h"
#include "geometry/parallel_chunks.h"
#include "geometry/stack_bvh.h"

namespace {

// Subtrees the top levels hand out to the threads, and the size of tree (binary nodes)
// from which they are worth the threads' start: as the build, on all threads past kChunk
// primitives.
constexpr size_t kSubtrees = 256;
constexpr int kParallelNodes = 2 * static_cast<int>(kChunk);

// The cut of a binary node's subtree that one wide node holds, in the binary tree's
// left-to-right order, and how it was made: the binary node's children, then, while fewer
// than four entries, the inner entry of largest surface area replaced in place by its own
// children. expanded[k] is the split axis of the k-th binary node replaced (the first is
// the wide node's own), at[k] its place in the list then. A tree of one leaf is its own
// cut, with nothing expanded.
struct Cut {
    uint32_t node[4];
    int size;
    int expansions;
    uint8_t expanded[3], at[3];
};

Cut choose_cut(const BVHNode* tree, uint32_t x) {
    Cut cut{};
    cut.node[0] = x;
    cut.size = 1;
    while (cut.size < 4) {
        int widest = -1;
        float widest_area = 0;
        for (int s = 0; s < cut.size; ++s) {
            const BVHNode& node = tree[cut.node[s]];
            if (node.is_leaf) continue;
            const float area = surface_area(node.box());
            if (widest < 0 || area > widest_area) widest = s, widest_area = area;
        }
        if (widest < 0) break;
        const BVHNode& parent = tree[cut.node[widest]];
        for (int s = cut.size; s > widest + 1; --s) cut.node[s] = cut.node[s - 1];
        cut.node[widest] = parent.ptr;
        cut.node[widest + 1] = parent.ptr + 1;
        cut.expanded[cut.expansions] = static_cast<uint8_t>(parent.axis);
        cut.at[cut.expansions] = static_cast<uint8_t>(widest);
        ++cut.expansions;
        ++cut.size;
    }
    return cut;
}

// A cut's shape: the places of its second and third expansions (the first is always the
// one entry of a list of one), numbered 0 for a leaf alone, 1 for one expansion, 2 and 3
// for two, 4 to 9 for three.
constexpr int kCutShapes = 10;
constexpr int shape_of(int expansions, const uint8_t* at) {
    return expansions <= 1 ? expansions : expansions == 2 ? 2 + at[1] : 4 + 3 * at[1] + at[2];
}

// Walk orders by shape and by which expanded nodes the walk enters right child first
// (bit k for the k-th): the slots in walk order, two bits each, the first in the lowest
// bits, unused slots last. An entry's way down, each step 0 where it takes the side the
// walk takes first, read from the first step on as a binary number, ranks it.
constexpr auto kWalkOrders = [] {
    std::array<std::array<uint8_t, 8>, kCutShapes> table{};
    for (int expansions = 0; expansions <= 3; ++expansions) {
        for (int at1 = 0; at1 < (expansions >= 2 ? 2 : 1); ++at1) {
            for (int at2 = 0; at2 < (expansions == 3 ? 3 : 1); ++at2) {
                // Each entry's steps: the expansion taken and the side (1 for right).
                int steps[4] = {}, expansion[4][3] = {}, side[4][3] = {};
                int size = 1;
                const int at[3] = {0, at1, at2};
                for (int k = 0; k < expansions; ++k) {
                    const int p = at[k];
                    for (int s = size; s > p + 1; --s) {
                        steps[s] = steps[s - 1];
                        for (int d = 0; d < 3; ++d) expansion[s][d] = expansion[s - 1][d], side[s][d] = side[s - 1][d];
                    }
                    for (int d = 0; d < 3; ++d) expansion[p + 1][d] = expansion[p][d], side[p + 1][d] = side[p][d];
                    steps[p + 1] = steps[p];
                    for (int half = 0; half < 2; ++half) {
                        expansion[p + half][steps[p + half]] = k;
                        side[p + half][steps[p + half]] = half;
                        ++steps[p + half];
                    }
                    ++size;
                }
                const uint8_t places[3] = {0, static_cast<uint8_t>(at1), static_cast<uint8_t>(at2)};
                for (int right_first = 0; right_first < 8; ++right_first) {
                    int key[4];
                    for (int s = 0; s < 4; ++s) {
                        key[s] = s < size ? 0 : 8 + s;
                        for (int d = 0; s < size && d < steps[s]; ++d)
                            key[s] |= (side[s][d] ^ (right_first >> expansion[s][d] & 1)) << (2 - d);
                    }
                    unsigned order = 0;
                    for (int s = 0; s < 4; ++s) {
                        int rank = 0;
                        for (int t = 0; t < 4; ++t) rank += key[t] < key[s];
                        order |= static_cast<unsigned>(s) << 2 * rank;
                    }
                    table[shape_of(expansions, places)][right_first] = static_cast<uint8_t>(order);
                }
            }
        }
    }
    return table;
}();

// Fills a wide node from its cut; inner children are numbered by the caller.
void fill_node(const BVHNode* tree, const Cut& cut, WideNode& node) {
    for (int s = 0; s < 4; ++s) {
        const Bounds3 box = s < cut.size ? tree[cut.node[s]].box() : Bounds3{};
        const float planes[6] = {box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z};
        for (int p = 0; p < 6; ++p) node.planes[p][s] = planes[p];
        node.child[s] = s < cut.size && tree[cut.node[s]].is_leaf ? tree[cut.node[s]].ptr | kWideLeaf : kWideLeaf;
    }
    // The binary walk enters a node's right (upper) child first where the ray runs
    // toward lower coordinates on its split axis.
    const std::array<uint8_t, 8>& orders = kWalkOrders[shape_of(cut.expansions, cut.at)];
    for (int octant = 0; octant < 8; ++octant) {
        int right_first = 0;
        for (int k = 0; k < cut.expansions; ++k) right_first |= (octant >> cut.expanded[k] & 1) << k;
        node.order[octant] = orders[right_first];
    }
    std::fill(std::begin(node.spare), std::end(node.spare), uint8_t{0});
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
uint32_t collapse_subtree(const BVHNode* tree, uint32_t x, WideNode* nodes, uint32_t first, int& levels) {
    std::vector<PendingCut> todo{{x, 0, -1, 1}};
    uint32_t next = first;
    int deepest = 0;
    while (!todo.empty()) {
        const PendingCut task = todo.back();
        todo.pop_back();
        const uint32_t index = next++;
        deepest = std::max(deepest, task.level);
        const Cut cut = choose_cut(tree, task.binary);
        if (nodes != nullptr) {
            if (task.slot >= 0) nodes[task.parent].child[task.slot] = index;
            fill_node(tree, cut, nodes[index]);
        }
        for (int s = cut.size - 1; s >= 0; --s) {
            if (!tree[cut.node[s]].is_leaf) todo.push_back({cut.node[s], index, s, task.level + 1});
        }
    }
    levels = deepest;
    return next - first;
}

}  // namespace

void WideTree::collapse(const BVHNode* binary, int node_count) {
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
            const Cut cut = choose_cut(binary, x);
            for (int s = 0; s < cut.size; ++s) {
                if (!binary[cut.node[s]].is_leaf) below.push_back(cut.node[s]);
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
    for (int f = 0; f < count; ++f) first[f + 1] = collapse_subtree(binary, subtrees[f], nullptr, 0, depth[f]);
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
        const Cut cut = choose_cut(binary, top[k]);
        fill_node(binary, cut, nodes[k]);
        for (int s = 0; s < cut.size; ++s) {
            if (binary[cut.node[s]].is_leaf) continue;
            const uint32_t id = next++;
            nodes[k].child[s] = id < top_count ? id : first[id - top_count];
        }
    }
    assert(next == top_count + static_cast<uint32_t>(count));
#pragma omp parallel for schedule(dynamic, 1) if (threads)
    for (int f = 0; f < count; ++f) {
        int levels = 0;
        collapse_subtree(binary, subtrees[f], nodes.data(), first[f], levels);
    }
    // A walk leaves at most three children pending for each node on its way down.
    const int deepest = count > 0 ? *std::max_element(depth.begin(), depth.end()) : 0;
    pending_bound = 3 * (top_levels + deepest);
}
