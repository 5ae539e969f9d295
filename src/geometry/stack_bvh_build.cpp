// Building the binary SAH tree, and the StackBVH's walking structures from it.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/bounds3.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "geometry/build_record.h"
#include "geometry/parallel_chunks.h"
#include "geometry/block_tree.h"
#include "geometry/leaf_block.h"
#include "geometry/radix_sort.h"
#include "geometry/sah_heuristic.h"
#include "geometry/sah_tree.h"
#include "geometry/stack_bvh.h"

namespace {

// Settings: subtrees at least this large on both sides of a split are built as tasks of
// their own; trees of more than kChunk members build on all threads.
constexpr uint32_t kSubtreeTaskSize = 4096;

// The union of boxes [from, to), grown in that order.
Bounds3 union_of(const Bounds3* boxes, uint32_t from, uint32_t to) {
    Bounds3 box;
    for (uint32_t i = from; i < to; ++i) grow(box, boxes[i]);
    return box;
}

// Moves records [begin, end) of from to their sides in to, the left ones from l on, the
// right ones from r on, in order; with_boxes grows sides[0] and [1] by the left and right
// boxes. Without branches: a record's side in the orders not cut is as good as random.
template <bool with_boxes>
void partition_chunk(const RecordOrder& from, RecordOrder& to, uint32_t begin, uint32_t end, uint32_t l, uint32_t r,
                     const uint8_t* goes_left, RecordBox* sides) {
    // Arrays and boxes in locals: the vector stores may alias anything, so the compiler
    // would otherwise read the arrays' addresses back from memory after each of them.
    const Bounds3* from_boxes = from.boxes.data();
    const uint32_t* from_ids = from.ids.data();
    Bounds3* to_boxes = to.boxes.data();
    uint32_t* to_ids = to.ids.data();
    RecordBox left_box, right_box;
    for (uint32_t i = begin; i < end; ++i) {
        const uint32_t id = from_ids[i];
        const uint32_t left = goes_left[id];
        const uint32_t at = left != 0 ? l : r;
        to_boxes[at] = from_boxes[i];
        to_ids[at] = id;
        l += left;
        r += left ^ 1;
        if constexpr (with_boxes) {
            const RecordBox box = RecordBox::load(&from_boxes[i]);
            left_box.grow_if(box, left != 0);
            right_box.grow_if(box, left == 0);
        }
    }
    if constexpr (with_boxes) sides[0] = left_box, sides[1] = right_box;
}

// A subtree still to build: its root node, already reserved, over records [start, end),
// and the index from which its descendants are numbered. A subtree of m records takes
// exactly 2m - 1 nodes, so each one's numbers are known before its sibling is built, and
// the numbering is that of building depth first, left before right, whatever runs when.
struct Subtree {
    uint32_t node, start, end, first_child;
    int depth;
    uint16_t slots;  // three bits per axis: which of the builder's orders holds its records
    Bounds3 box;
};

// The builder's four orders: x, y and z in 0, 1 and 2 at the start; 3 holds the boxes by
// id until the sorts have read them.
constexpr int kOrders = 4;
constexpr uint16_t kFirstSlots = 0 | 1 << 3 | 2 << 6;

int slot_of(uint16_t slots, int axis) { return slots >> (3 * axis) & 7; }

// The slots of a split's children: the cut axis stays where it is; of the two others, the
// first goes to the order that no axis of the range holds, the second to the order the
// first has left.
uint16_t children_slots(uint16_t slots, int cut_axis) {
    uint32_t held = 0;
    for (int axis = 0; axis < 3; ++axis) held |= 1u << slot_of(slots, axis);
    int free = 0;
    while (held >> free & 1) ++free;
    assert(free < kOrders);
    uint16_t children = slots;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == cut_axis) continue;
        const int left = slot_of(slots, axis);
        children = static_cast<uint16_t>((children & ~(7 << 3 * axis)) | free << 3 * axis);
        free = left;
    }
    return children;
}

// The records of the bounded primitives, sorted once along each axis. A node's records
// occupy the same range in all three orders; a split cuts the order of its axis and
// partitions the two others stably, so every range stays sorted along every axis and
// no node sorts anything. Each order holds the boxes themselves, so that the passes read
// memory in sequence. Three axes share four orders: a split writes one partitioned axis
// into the order its range's axes do not hold, then the other into the order the first
// has left (ranges that live at the same time never overlap, so another subtree's
// records are never in the way).
class SahBuilder {
public:
    SahBuilder(const std::vector<PrimitiveBase*>& list, BlockArray<BVHNode>& tree_nodes,
               BlockArray<LeafRecord>& tree_leaves)
        : prims(list), node_block(tree_nodes), leaf_block(tree_leaves) {}
    // Builds the tree of the list's bounded primitives into the node and leaf blocks, made
    // here to fit; the others are appended to outside, in list order. Returns the number
    // of primitives in the tree. One parallel region: forking costs on a busy machine.
    uint32_t run(std::vector<const PrimitiveBase*>& outside);

    int max_depth() const { return deepest.load(); }

private:
    // The members: read from each primitive once (a large list's objects are spread over
    // the heap), and closed up over those that stay outside.
    void read_primitive(uint32_t i, uint8_t* inside);
    void close_up(const uint8_t* inside, std::vector<const PrimitiveBase*>& outside);
    void allocate();
    // The records: each axis's order, and the union of a range.
    void sort_axis(int axis);
    Bounds3 range_box(const Bounds3* boxes, uint32_t start, uint32_t end) const;
    // The heuristic: the best split over the three orders.
    Split choose_split(const Subtree& t);
    // The split: the records into the children's ranges, in the orders of their slots.
    void split_records(const Subtree& t, Split split, uint16_t children, Bounds3& left_box, Bounds3& right_box);
    // Node creation: a subtree's nodes, depth first.
    void build_subtree(Subtree task);
    // The leaf records, made once the orders are freed: the tree's peak holds one or the other.
    void make_leaves();

    const RecordOrder& records(int axis, uint16_t slots) const { return orders[slot_of(slots, axis)]; }
    // The members' boxes by id, until the sorts have read them: in the order the first
    // split writes its first partitioned axis to.
    Bounds3* boxes() { return orders[3].boxes.data(); }
    Chunks chunks(uint32_t start, uint32_t end) const { return cut_into_chunks(start, end, shared); }
    std::vector<RecordBox>& sweep_scratch_here() {
        const auto thread = static_cast<size_t>(omp_get_thread_num());
        assert(thread < sweep_scratch.size());
        return sweep_scratch[thread];
    }

    const std::vector<PrimitiveBase*>& prims;
    BlockArray<BVHNode>& node_block;
    BlockArray<LeafRecord>& leaf_block;
    uint32_t members = 0;
    BlockArray<uint32_t> prim_index;  // of each member, in the accelerator's list
    BlockArray<uint64_t> entries[3];  // by member id: sort key, id
    BVHNode* nodes = nullptr;
    BlockArray<uint32_t> leaf_prims;  // by leaf: its primitive's index in the list
    RecordOrder orders[kOrders];
    BlockArray<uint64_t> spare[3];  // the sorts' second arrays
    BlockArray<uint8_t> goes_left;  // by member id
    std::vector<std::vector<RecordBox>> sweep_scratch;  // by thread: the sweeps' bins
    std::atomic<int> deepest{0};    // of any node, the root being 0
    bool shared = false;            // more than one thread builds
};

void SahBuilder::read_primitive(uint32_t i, uint8_t* inside) {
    const PrimitiveBase* p = prims[i];
    prim_index[i] = i;
    // An entry beyond what a leaf record can name is tested besides the tree.
    inside[i] = !p->unbounded() && i <= kMaxListed;
    if (!inside[i]) return;
    Vec3 c;
    if (const int32_t face = p->face_at(i); face >= 0) {
        // A mesh's face: the box and point of the face as a Triangle of its own.
        Vec3 v[3];
        p->triangle_corners(face, v);
        Bounds3 box;
        for (const Vec3& corner : v) grow_box(box.lo, box.hi, corner);
        boxes()[i] = box;
        c = triangle_center(v[0], v[1], v[2]);
    } else {
        boxes()[i] = {p->bounds_min, p->bounds_max};
        c = p->center();
    }
    for (int axis = 0; axis < 3; ++axis)
        entries[axis][i] = static_cast<uint64_t>(sort_key(component(c, axis))) << 32 | i;
}

void SahBuilder::close_up(const uint8_t* inside, std::vector<const PrimitiveBase*>& outside) {
    const uint32_t count = members;
    members = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!inside[i]) {
            outside.push_back(prims[i]);
            continue;
        }
        const uint32_t id = members++;
        prim_index[id] = i;
        boxes()[id] = boxes()[i];
        for (BlockArray<uint64_t>& e : entries) e[id] = (e[i] & ~uint64_t{UINT32_MAX}) | id;
    }
}

// n members give 2n - 1 nodes and n leaves. One spare node in front: node 0 then starts
// half way into a cache line, and every pair of children (nodes 2k + 1 and 2k + 2) fills one.
void SahBuilder::allocate() {
    const uint32_t m = members;
    node_block = BlockArray<BVHNode>(2 * size_t{m} - 1, 1);
    nodes = node_block.data();
    leaf_prims = BlockArray<uint32_t>(m);
    for (int axis = 0; axis < 3; ++axis) {
        spare[axis] = BlockArray<uint64_t>(m);
        orders[axis] = RecordOrder(m);
    }
    goes_left = BlockArray<uint8_t>(m);
}

void SahBuilder::sort_axis(int axis) {
    const Chunks part = chunks(0, members);
    const uint64_t* sorted = sort_by_key(entries[axis].data(), spare[axis].data(), part);
    RecordOrder& ord = orders[axis];
    run_tasks(part.count, part.count > 1, [&](uint32_t c) {
        for (uint32_t i = part.from(c); i < part.to(c); ++i) {
            const uint32_t id = static_cast<uint32_t>(sorted[i]);
            ord.boxes[i] = boxes()[id];
            ord.ids[i] = id;
        }
    });
}

// union_of over chunks in parallel. (Tasks grow their own box and store it once:
// neighbouring chunks' boxes share cache lines.)
Bounds3 SahBuilder::range_box(const Bounds3* boxes, uint32_t start, uint32_t end) const {
    const Chunks part = chunks(start, end);
    std::vector<Bounds3> unions(part.count);
    run_tasks(part.count, part.count > 1, [&](uint32_t c) { unions[c] = union_of(boxes, part.from(c), part.to(c)); });
    Bounds3 box;
    for (const Bounds3& u : unions) grow(box, u);
    return box;
}

uint32_t SahBuilder::run(std::vector<const PrimitiveBase*>& outside) {
    const uint32_t count = static_cast<uint32_t>(prims.size());
    if (count == 0) return 0;
    prim_index = BlockArray<uint32_t>(count);
    orders[3] = RecordOrder(count);
    for (BlockArray<uint64_t>& e : entries) e = BlockArray<uint64_t>(count);
    BlockArray<uint8_t> inside(count);
    uint32_t left_out = 0;
    // A tree this small has no chunks and no subtrees large enough to share out.
#pragma omp parallel if (count > kChunk)
    {
#pragma omp for schedule(static) reduction(+ : left_out)
        for (uint32_t i = 0; i < count; ++i) {
            read_primitive(i, inside.data());
            left_out += !inside[i];
        }
#pragma omp single
        {
            members = count;
            if (left_out > 0) close_up(inside.data(), outside);
            if (members > 0) {
                allocate();
                assert(reinterpret_cast<uintptr_t>(nodes) % alignof(BVHNode) == 0);
                shared = omp_get_num_threads() > 1;
                sweep_scratch.resize(static_cast<size_t>(omp_get_num_threads()));
#pragma omp taskgroup
                {
                    for (int axis = 0; axis < 3; ++axis) {
#pragma omp task
                        sort_axis(axis);
                    }
                }
                // The sort keys are in the orders now: their pages go back before the
                // nodes are written.
                for (int axis = 0; axis < 3; ++axis) entries[axis] = {}, spare[axis] = {};
#pragma omp taskgroup
                build_subtree({0, 0, members, 1, 0, kFirstSlots, range_box(orders[0].boxes.data(), 0, members)});
                sweep_scratch = {};
                make_leaves();
            }
        }
    }
    return members;
}

void SahBuilder::make_leaves() {
    for (RecordOrder& o : orders) o = RecordOrder();
    goes_left = {};
    prim_index = {};
    leaf_block = BlockArray<LeafRecord>(members);
    // In list order, so that the primitives (spread over the heap) are read one after
    // another; each record goes to its place in streamed stores that read nothing.
    BlockArray<uint32_t> place(prims.size());
    const Chunks part = chunks(0, members);
    run_tasks(part.count, part.count > 1, [&](uint32_t c) {
        for (uint32_t i = part.from(c); i < part.to(c); ++i) place[leaf_prims[i]] = i;
    });
    const Chunks listed = chunks(0, static_cast<uint32_t>(prims.size()));
    run_tasks(listed.count, listed.count > 1, [&](uint32_t c) {
        for (uint32_t p = listed.from(c); p < listed.to(c); ++p) {
            if (prims[p]->unbounded()) continue;  // no leaf of the tree
            const LeafRecord leaf = make_leaf_record(prims[p], prims[p]->face_at(p), p);
            int words[sizeof(LeafRecord) / 4];
            std::memcpy(words, &leaf, sizeof leaf);
            auto* to = reinterpret_cast<int*>(&leaf_block[place[p]]);
            for (size_t k = 0; k < std::size(words); ++k) _mm_stream_si32(to + k, words[k]);
        }
        _mm_sfence();  // this thread's streamed records before the task ends
    });
}

// Positions a sweep takes together before it tests them one by one.
constexpr uint32_t kSweepBin = 16;

// One sweep of records [from, to) of a node's records [start, end) in one order: before
// and after are the unions of the node's records in front of from and from to on. Returns
// the best split at positions in [from, to), as a scan of every position finds it;
// scratch is the calling thread's.
//
// The positions go in bins of kSweepBin. The unions of the bins give the exact cost at
// each bin's last position, and a lower bound on the costs in the bin: the fewest records
// on each side times the areas of the smallest boxes (the left side at the bin's first
// position, the right side at its last). Areas grow with the box for boxes whose lower
// corners are not above their upper ones, and the float operations keep that order, so a
// bin whose bound lies above the best cost found holds no better split and is not scanned.
SweepBest sweep(const Bounds3* boxes, uint32_t from, uint32_t to, uint32_t start, uint32_t end, float inv,
                Bounds3 before, Bounds3 after, std::vector<RecordBox>& scratch) {
    SweepBest best;
    const uint32_t last = std::min(to, end - 1);  // splits after positions [from, last)
    if (from >= last) return best;
    const auto cost_of = [inv](uint32_t left_count, float left_area, uint32_t right_count, float right_area) {
        return (static_cast<float>(left_count) * left_area + static_cast<float>(right_count) * right_area) * inv;
    };
    const auto box = [boxes](uint32_t i) { return RecordBox::load(&boxes[i]); };
    // prefix[k]: the left side in front of bin k; right[k]: the right side at bin k's last
    // position.
    const uint32_t bins = (last - from + kSweepBin - 1) / kSweepBin;
    if (scratch.size() < 2 * size_t{bins} + 1) scratch.resize(2 * size_t{bins} + 1);
    RecordBox* prefix = scratch.data();
    RecordBox* right = prefix + bins + 1;
    const auto first_of = [from](uint32_t k) { return from + k * kSweepBin; };
    const auto last_of = [&](uint32_t k) { return std::min(first_of(k + 1), last) - 1; };
    prefix[0] = RecordBox::of(before);
    for (uint32_t k = 0; k < bins; ++k) {
        RecordBox bin;
        for (uint32_t i = first_of(k); i <= last_of(k); ++i) bin.grow(box(i));
        right[k] = bin;  // the bin's own union until the right sides are made
        prefix[k + 1] = prefix[k];
        prefix[k + 1].grow(bin);
    }
    RecordBox behind = RecordBox::of(after);
    for (uint32_t i = last; i < to; ++i) behind.grow(box(i));
    for (uint32_t k = bins; k-- > 0;) {
        const RecordBox bin = right[k];
        right[k] = behind;
        behind.grow(bin);
    }
    for (uint32_t k = 0; k < bins; ++k) {
        const uint32_t i = last_of(k);
        const float cost = cost_of(i - start + 1, prefix[k + 1].area(), end - 1 - i, right[k].area());
        if (precedes(cost, i, best, start, end)) best = {cost, i, true};
    }
    for (uint32_t k = 0; k < bins; ++k) {
        const uint32_t a = first_of(k), b = last_of(k);
        RecordBox left = prefix[k];
        RecordBox first_left = left;
        first_left.grow(box(a));
        if (first_left.proper() && right[k].proper() &&
            cost_of(a - start + 1, first_left.area(), end - 1 - b, right[k].area()) > best.cost)
            continue;
        float right_area[kSweepBin];
        RecordBox acc = right[k];
        for (uint32_t i = b + 1; i-- > a;) {
            right_area[i - a] = acc.area();
            acc.grow(box(i));
        }
        for (uint32_t i = a; i <= b; ++i) {
            left.grow(box(i));
            const float cost = cost_of(i - start + 1, left.area(), end - 1 - i, right_area[i - a]);
            if (precedes(cost, i, best, start, end)) best = {cost, i, true};
        }
    }
    return best;
}

Split SahBuilder::choose_split(const Subtree& t) {
    const float inv = 1 / surface_area(t.box);
    const Chunks part = chunks(t.start, t.end);
    const uint32_t chunks = part.count;
    SweepBest best[3];
    if (chunks == 1) {
        for (int axis = 0; axis < 3; ++axis)
            best[axis] = sweep(records(axis, t.slots).boxes.data(), t.start, t.end, t.start, t.end, inv, {}, {},
                               sweep_scratch_here());
    } else {
        // The unions of each chunk give every chunk what lies before and after it.
        std::vector<Bounds3> unions(3 * chunks), before(3 * chunks), after(3 * chunks);
        std::vector<SweepBest> found(3 * chunks);
        run_tasks(3 * chunks, true, [&](uint32_t q) {
            unions[q] = union_of(records(static_cast<int>(q / chunks), t.slots).boxes.data(), part.from(q % chunks),
                                 part.to(q % chunks));
        });
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const uint32_t first = axis * chunks;
            for (uint32_t c = 1; c < chunks; ++c) {
                before[first + c] = before[first + c - 1];
                grow(before[first + c], unions[first + c - 1]);
            }
            for (uint32_t c = chunks - 1; c-- > 0;) {
                after[first + c] = after[first + c + 1];
                grow(after[first + c], unions[first + c + 1]);
            }
        }
        run_tasks(3 * chunks, true, [&](uint32_t q) {
            const uint32_t c = q % chunks;
            found[q] = sweep(records(static_cast<int>(q / chunks), t.slots).boxes.data(), part.from(c), part.to(c),
                             t.start, t.end, inv, before[q], after[q], sweep_scratch_here());
        });
        for (uint32_t q = 0; q < 3 * chunks; ++q) keep_better(best[q / chunks], found[q], t.start, t.end);
    }
    SweepBest overall;
    Split split{0, -1};
    for (int axis = 0; axis < 3; ++axis) {
        if (best[axis].found && beats(best[axis].cost, best[axis].last_left, overall, t.start, t.end)) {
            overall = best[axis];
            split = {best[axis].last_left, axis};
        }
    }
    if (split.axis < 0) {
        // No finite cost (e.g. one side holds only empty boxes): halve the z order.
        split = {t.start + (t.end - t.start) / 2 - 1, 2};
    }
    return split;
}

// Partitions the two other orders stably into the children's halves of the orders their
// slots name. The children's boxes are grown in x order, as a pass over each child's own
// records would grow them: from the cut itself when x was cut, else while x is partitioned.
void SahBuilder::split_records(const Subtree& t, Split split, uint16_t children, Bounds3& left_box,
                               Bounds3& right_box) {
    const uint32_t start = t.start, end = t.end, mid = split.last_left + 1;
    const Chunks part = chunks(start, end);
    const uint32_t chunks = part.count;
    const RecordOrder& cut = records(split.axis, t.slots);
    ChunkSlots<Bounds3> left_part(chunks, {}), right_part(chunks, {});

    // By chunks: the ids are scattered, so tasks write bytes of the same cache lines,
    // which costs less than leaving the other threads idle at the top of the tree.
    // (The loop's bounds and arrays in locals: byte stores may alias anything, so the
    // compiler would otherwise read them back from memory after every store.)
    run_tasks(chunks, chunks > 1, [&](uint32_t c) {
        const uint32_t* ids = cut.ids.data();
        uint8_t* sides = goes_left.data();
        const uint32_t first_right = mid;
        for (uint32_t i = part.from(c), to = part.to(c); i < to; ++i) sides[ids[i]] = i < first_right;
    });

    // The two other axes, and per chunk where its left and right records go.
    int moved[2], axes = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis != split.axis) moved[axes++] = axis;
    }
    ChunkSlots<uint32_t> left_at(2 * chunks, mid - start), right_at(2 * chunks, 0);
    const uint32_t count_jobs = chunks > 1 ? 2 * chunks : 0;
    const uint32_t box_jobs = split.axis == 0 ? chunks : 0;
    run_tasks(count_jobs + box_jobs, chunks > 1, [&](uint32_t q) {
        if (q < count_jobs) {
            const uint32_t* ids = records(moved[q / chunks], t.slots).ids.data();
            uint32_t lefts = 0;
            for (uint32_t i = part.from(q % chunks); i < part.to(q % chunks); ++i) lefts += goes_left[ids[i]];
            left_at[q] = lefts;
        } else {
            const uint32_t c = q - count_jobs;
            left_part[c] = union_of(cut.boxes.data(), part.from(c), std::min(part.to(c), mid));
            right_part[c] = union_of(cut.boxes.data(), std::max(part.from(c), mid), part.to(c));
        }
    });
    for (uint32_t k = 0; k < 2; ++k) {
        uint32_t lefts = start, rights = mid;
        for (uint32_t c = 0; c < chunks; ++c) {
            const uint32_t q = k * chunks + c;
            const uint32_t count = left_at[q];
            left_at[q] = lefts;
            right_at[q] = rights;
            lefts += count;
            rights += part.to(c) - part.from(c) - count;
        }
        assert(lefts == mid && rights == end);
    }
    // The first axis goes to the free order, then the second to the one the first left.
    for (int k = 0; k < 2; ++k) {
        const int axis = moved[k];
        const RecordOrder& from = records(axis, t.slots);
        RecordOrder& to = orders[slot_of(children, axis)];
        run_tasks(chunks, chunks > 1, [&](uint32_t c) {
            const uint32_t q = k * chunks + c;
            const uint32_t l = left_at[q], r = right_at[q];
            if (axis != 0) {
                partition_chunk<false>(from, to, part.from(c), part.to(c), l, r, goes_left.data(), nullptr);
                return;
            }
            RecordBox sides[2];
            partition_chunk<true>(from, to, part.from(c), part.to(c), l, r, goes_left.data(), sides);
            left_part[c] = sides[0].bounds();
            right_part[c] = sides[1].bounds();
        });
    }
    for (uint32_t c = 0; c < chunks; ++c) {
        grow(left_box, left_part[c]);
        grow(right_box, right_part[c]);
    }
}

void SahBuilder::build_subtree(Subtree task) {
    // Right children wait here while their left siblings' subtrees are built, so a
    // chain of any depth needs no recursion.
    std::vector<Subtree> waiting;
    int task_depth = 0;
    for (;;) {
        task_depth = std::max(task_depth, task.depth);
        if (task.end - task.start == 1) {
            // Leaves take their records in the order of the record ranges.
            leaf_prims[task.start] = prim_index[records(0, task.slots).ids[task.start]];
            nodes[task.node] = {task.box.lo, task.box.hi, task.start, true, 0};
            if (waiting.empty()) break;
            task = waiting.back();
            waiting.pop_back();
            continue;
        }
        const Split split = choose_split(task);
        assert(split.last_left >= task.start && split.last_left + 1 < task.end);
        Bounds3 left_box, right_box;
        const uint16_t slots = children_slots(task.slots, split.axis);
        split_records(task, split, slots, left_box, right_box);
        const uint32_t left = task.first_child;
        nodes[task.node] = {task.box.lo, task.box.hi, left, false, static_cast<int8_t>(split.axis)};

        const uint32_t mid = split.last_left + 1;
        const Subtree left_tree{left, task.start, mid, left + 2, task.depth + 1, slots, left_box};
        const Subtree right_tree{left + 1, mid, task.end, left + 2 * (mid - task.start), task.depth + 1, slots,
                                 right_box};
        if (mid - task.start >= kSubtreeTaskSize && task.end - mid >= kSubtreeTaskSize) {
#pragma omp task firstprivate(right_tree)
            build_subtree(right_tree);
        } else {
            waiting.push_back(right_tree);
        }
        task = left_tree;
    }
    int seen = deepest.load();
    while (task_depth > seen && !deepest.compare_exchange_weak(seen, task_depth)) {
    }
}

}  // namespace

SahTree build_sah_tree(const std::vector<PrimitiveBase*>& list) {
    SahTree tree;
    // The leaf records name the list's entries, so no copy of the list is kept.
    SahBuilder builder(list, tree.nodes, tree.leaves);
    const uint32_t n = builder.run(tree.unbounded);
    tree.node_count = n == 0 ? 0 : static_cast<int>(2 * n - 1);
    tree.max_depth = builder.max_depth();
    return tree;
}

void StackBVH::build(const std::vector<PrimitiveBase*>& list) {
    debug_log(3, "Building StackBVH of %i primitives.\n", static_cast<int>(list.size()));
    const int32_t started = clock_ms_now();

    unbounded.clear();
    nodes = {};
    leaves = {};
    wide = {};
    // The builder's orders are freed before the wide copy is made, and the build's
    // nodes once the packets' tree is made from them.
    SahTree tree = build_sah_tree(list);
    unbounded = std::move(tree.unbounded);
    leaves = std::move(tree.leaves);
    listed = &list;
    node_total = tree.node_count;
    max_depth = tree.max_depth;
    const BlockArray<uint8_t> blockable = blockable_leaves(tree.nodes.data(), leaves.data(), node_total);
    wide.collapse(tree.nodes.data(), blockable.data(), node_total);
    nodes = close_blocks(tree.nodes.data(), blockable.data(), node_total);

    // The scene bounds are the root's box; the infinite kinds do not widen them.
    const Bounds3 root = node_total > 0 ? nodes[0].box() : Bounds3{};
    bounds_min = root.lo;
    bounds_max = root.hi;
    debug_log(3, "Created %i BVH nodes in %ims.\n", node_total, clock_ms_now() - started);
}
