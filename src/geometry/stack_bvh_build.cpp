// Building the StackBVH: one primitive per leaf, each split chosen by the surface area
// heuristic over all three axes.
#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "core/clock.h"
#include "core/debug_log.h"
#include "geometry/stack_bvh.h"

namespace {

struct Box {
    Vec3 lo{kEmptyBoxLimit, kEmptyBoxLimit, kEmptyBoxLimit};
    Vec3 hi{-kEmptyBoxLimit, -kEmptyBoxLimit, -kEmptyBoxLimit};
};

// Union corner by corner, so that an empty box changes nothing; NaN components are
// left out by the comparisons.
inline void grow(Box& box, const Box& other) {
    box.lo = {std::min(box.lo.x, other.lo.x), std::min(box.lo.y, other.lo.y), std::min(box.lo.z, other.lo.z)};
    box.hi = {std::max(box.hi.x, other.hi.x), std::max(box.hi.y, other.hi.y), std::max(box.hi.z, other.hi.z)};
}

// Infinite for an empty box: its corner distances overflow when multiplied.
float surface_area(const Box& box) {
    const Vec3 d = box.hi - box.lo;
    return 2 * (d.x * d.y + d.x * d.z + d.y * d.z);
}

float component(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// NaN sorts after every number, which keeps the order strict and weak.
bool key_less(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

struct Split {
    uint32_t last_left;  // position of the last record of the left child
    int axis;
};

// The records of the bounded primitives, sorted once along each axis. A node's records
// occupy the same range in all three orders; a split cuts the order of its axis and
// partitions the two others stably, so every range stays sorted along every axis and
// no node sorts anything.
class SahBuilder {
public:
    SahBuilder(const std::vector<PrimitiveBase*>& prims, std::vector<uint32_t> members,
               std::vector<BVHNode>& nodes);
    void run();

    int node_count = 0;
    int max_depth = 0;  // of any node, the root being 0
    uint32_t next_node = 0;

private:
    Box range_box(uint32_t start, uint32_t end) const;
    Split choose_split(const Box& box, uint32_t start, uint32_t end);
    void partition(Split split, uint32_t start, uint32_t end);

    std::vector<BVHNode>& nodes;
    std::vector<uint32_t> prim_index;  // of each record, in the accelerator's list
    std::vector<Box> boxes;
    std::vector<uint32_t> order[3];
    std::vector<float> right_area;  // [i]: area of the records after position i
    std::vector<uint8_t> goes_left;
    std::vector<uint32_t> scratch;
};

SahBuilder::SahBuilder(const std::vector<PrimitiveBase*>& prims, std::vector<uint32_t> members,
                       std::vector<BVHNode>& out)
    : nodes(out), prim_index(std::move(members)) {
    const size_t m = prim_index.size();
    boxes.resize(m);
    std::vector<Vec3> centres(m);
    for (size_t r = 0; r < m; ++r) {
        const PrimitiveBase* p = prims[prim_index[r]];
        boxes[r] = {p->bounds_min, p->bounds_max};
        centres[r] = p->center();
    }
    for (int axis = 0; axis < 3; ++axis) {
        order[axis].resize(m);
        std::iota(order[axis].begin(), order[axis].end(), 0u);
        // Equal centres keep the list order, so builds repeat exactly.
        std::sort(order[axis].begin(), order[axis].end(), [&](uint32_t a, uint32_t b) {
            const float ka = component(centres[a], axis);
            const float kb = component(centres[b], axis);
            if (key_less(ka, kb)) return true;
            if (key_less(kb, ka)) return false;
            return a < b;
        });
    }
    right_area.resize(m);
    goes_left.resize(m);
    scratch.resize(m);
}

Box SahBuilder::range_box(uint32_t start, uint32_t end) const {
    Box box;
    for (uint32_t i = start; i < end; ++i) grow(box, boxes[order[0][i]]);
    return box;
}

Split SahBuilder::choose_split(const Box& box, uint32_t start, uint32_t end) {
    const float inv = 1 / surface_area(box);
    float best = kEmptyBoxLimit;
    Split split{0, -1};
    for (int axis = 0; axis < 3; ++axis) {
        const uint32_t* ord = order[axis].data();
        Box right;
        for (uint32_t j = end - 1; j > start; --j) {
            grow(right, boxes[ord[j]]);
            right_area[j - 1] = surface_area(right);
        }
        Box left;
        for (uint32_t i = start; i + 1 < end; ++i) {
            grow(left, boxes[ord[i]]);
            const float cost = (static_cast<float>(i - start + 1) * surface_area(left) +
                                static_cast<float>(end - 1 - i) * right_area[i]) * inv;
            // Strict: among equal costs the earlier axis and the smaller position win.
            if (cost < best) {
                best = cost;
                split = {i, axis};
            }
        }
    }
    if (split.axis < 0) {
        // No finite cost (e.g. one side holds only empty boxes): halve the z order.
        split = {start + (end - start) / 2 - 1, 2};
    }
    return split;
}

void SahBuilder::partition(Split split, uint32_t start, uint32_t end) {
    const uint32_t* cut = order[split.axis].data();
    for (uint32_t i = start; i < end; ++i) goes_left[cut[i]] = i <= split.last_left;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == split.axis) continue;
        uint32_t* ord = order[axis].data();
        uint32_t kept = start;
        uint32_t moved = 0;
        for (uint32_t i = start; i < end; ++i) {
            const uint32_t r = ord[i];
            if (goes_left[r]) {
                ord[kept++] = r;
            } else {
                scratch[moved++] = r;
            }
        }
        assert(kept == split.last_left + 1);
        std::copy(scratch.begin(), scratch.begin() + moved, ord + kept);
    }
}

void SahBuilder::run() {
    const uint32_t m = static_cast<uint32_t>(boxes.size());
    if (m == 0) return;
    struct Task {
        uint32_t node, start, end;
        int depth;
    };
    // Right children wait here while their left siblings' subtrees are built, so a
    // chain of any depth needs no recursion.
    std::vector<Task> waiting;
    Task task{0, 0, m, 0};
    for (;;) {
        ++node_count;
        max_depth = std::max(max_depth, task.depth);
        BVHNode& node = nodes[task.node];
        const Box box = range_box(task.start, task.end);
        node.bounds_min = box.lo;
        node.bounds_max = box.hi;
        if (task.end - task.start > 1) {
            const Split split = choose_split(box, task.start, task.end);
            assert(split.last_left >= task.start && split.last_left + 1 < task.end);
            partition(split, task.start, task.end);
            node.axis = static_cast<int8_t>(split.axis);
            const uint32_t left = next_node + 1;
            next_node += 2;
            node.ptr = left;
            waiting.push_back({left + 1, split.last_left + 1, task.end, task.depth + 1});
            task = {left, task.start, split.last_left + 1, task.depth + 1};
            continue;
        }
        node.ptr = prim_index[order[0][task.start]];
        node.is_leaf = true;
        if (waiting.empty()) break;
        task = waiting.back();
        waiting.pop_back();
    }
}

void print_node_addresses(const BVHNode* first) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(first);
    if (base % 16 != 0) {
        std::printf(
            "**************************************\n"
            "* not aligned on 16 byte boundaries! *\n"
            "**************************************\n");
    }
    std::printf("%" PRIxPTR " %" PRIxPTR " %" PRIxPTR "\n", base, base + sizeof(BVHNode),
                base + 2 * sizeof(BVHNode));
}

}  // namespace

void StackBVH::build(const std::vector<PrimitiveBase*>& list) {
    debug_log(3, "Building StackBVH of %i primitives.\n", static_cast<int>(list.size()));
    const int32_t started = clock_ms_now();

    prims = list;
    unbounded.clear();
    std::vector<uint32_t> members;  // the primitives that go into the tree
    for (uint32_t i = 0; i < prims.size(); ++i) {
        if (prims[i]->unbounded()) {
            unbounded.push_back(prims[i]);
        } else {
            members.push_back(i);
        }
    }

    // n primitives give 2n - 1 nodes.
    nodes.assign(members.empty() ? 0 : 2 * members.size() - 1, BVHNode{});
    if (!nodes.empty()) print_node_addresses(nodes.data());

    SahBuilder builder(prims, std::move(members), nodes);
    builder.run();
    next_node = static_cast<int32_t>(builder.next_node);
    node_total = builder.node_count;
    max_depth = builder.max_depth;
    assert(static_cast<size_t>(node_total) == nodes.size());
    assert(nodes.empty() || builder.next_node + 1 == nodes.size());

    // The scene bounds are the root's box; the infinite kinds do not widen them.
    bounds_min = {kEmptyBoxLimit, kEmptyBoxLimit, kEmptyBoxLimit};
    bounds_max = {-kEmptyBoxLimit, -kEmptyBoxLimit, -kEmptyBoxLimit};
    if (!nodes.empty()) {
        bounds_min = nodes[0].bounds_min;
        bounds_max = nodes[0].bounds_max;
    }
    debug_log(3, "Created %i BVH nodes in %ims.\n", node_total, clock_ms_now() - started);
}
