#include "geometry/wide_tree.h"

#include <algorithm>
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
// left-to-right order: the binary node's children, then, while fewer than kWideWidth
// entries, the inner entry of largest surface area replaced in place by its own children.
// For each entry, its way down from the binary node: sides[s] the side taken at each step
// (1 for the right child; the first step in bit kSteps - 1, the next below it), and
// on_axis[s][a] the steps taken at binary nodes split on axis a. A tree of one leaf is its
// own cut, with no steps.
constexpr int kSteps = kWideWidth - 1;
struct Cut {
    uint32_t node[kWideWidth];
    int size;
    uint8_t steps[kWideWidth], sides[kWideWidth], on_axis[kWideWidth][3];
};
static_assert(kSteps <= 8, "a way down fits a byte");

Cut choose_cut(const BVHNode* tree, uint32_t x) {
    Cut cut{};
    cut.node[0] = x;
    cut.size = 1;
    while (cut.size < kWideWidth) {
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
        for (int s = cut.size; s > widest + 1; --s) {
            cut.node[s] = cut.node[s - 1];
            cut.steps[s] = cut.steps[s - 1];
            cut.sides[s] = cut.sides[s - 1];
            for (int a = 0; a < 3; ++a) cut.on_axis[s][a] = cut.on_axis[s - 1][a];
        }
        const uint8_t step = static_cast<uint8_t>(1u << (kSteps - 1 - cut.steps[widest]));
        cut.on_axis[widest][parent.axis] |= step;
        ++cut.steps[widest];
        const int right = widest + 1;
        cut.steps[right] = cut.steps[widest];
        cut.sides[right] = cut.sides[widest] | step;
        for (int a = 0; a < 3; ++a) cut.on_axis[right][a] = cut.on_axis[widest][a];
        cut.node[widest] = parent.ptr;
        cut.node[right] = parent.ptr + 1;
        ++cut.size;
    }
    return cut;
}

// Fills a wide node from its cut; inner children are numbered by the caller.
void fill_node(const BVHNode* tree, const Cut& cut, WideNode& node) {
    for (int s = 0; s < kWideWidth; ++s) {
        const Bounds3 box = s < cut.size ? tree[cut.node[s]].box() : Bounds3{};
        const float planes[6] = {box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z};
        for (int p = 0; p < 6; ++p) node.planes[p][s] = planes[p];
        node.child[s] = s < cut.size && tree[cut.node[s]].is_leaf ? tree[cut.node[s]].ptr | kWideLeaf : kWideLeaf;
    }
    // The binary walk enters a node's right (upper) child first where the ray runs
    // toward lower coordinates on its split axis. An entry's way down, each step 0 where
    // it takes the side the walk takes first, read as a binary number from the first step
    // on, ranks it; unused slots come last.
    for (int octant = 0; octant < 8; ++octant) {
        int key[kWideWidth];
        for (int s = 0; s < kWideWidth; ++s) {
            if (s >= cut.size) {
                key[s] = 256 + s;
                continue;
            }
            int flip = 0;
            for (int a = 0; a < 3; ++a) flip |= octant >> a & 1 ? cut.on_axis[s][a] : 0;
            key[s] = cut.sides[s] ^ flip;
        }
        uint32_t order = 0;
        for (int s = 0; s < kWideWidth; ++s) {
            int rank = 0;
            for (int t = 0; t < kWideWidth; ++t) rank += key[t] < key[s];
            order |= static_cast<uint32_t>(s) << 3 * rank;
        }
        node.order[octant] = order;
    }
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
    // A walk leaves at most all but one child pending for each node on its way down.
    const int deepest = count > 0 ? *std::max_element(depth.begin(), depth.end()) : 0;
    pending_bound = (kWideWidth - 1) * (top_levels + deepest);
}
