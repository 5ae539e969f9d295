#pragma once
// Test support: the reference build that the StackBVH's tree is checked against.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "geometry/primitive.h"
#include "geometry/stack_bvh.h"

// The tree as the surface area heuristic defines it, built the plain way: every node
// sorts its records along each axis (equal centres in list order) and sweeps them;
// among equal costs the split nearest the middle of the node's records wins, then the
// earlier axis and position; where no split has a finite cost, the z order is halved.
struct ReferenceTree {
    struct Record {
        uint32_t index;
        Vec3 lo, hi, centre;
    };
    std::vector<Record> records;
    std::vector<BVHNode> nodes;
    uint32_t next_node = 0;

    static float area(Vec3 lo, Vec3 hi) {
        const Vec3 d = hi - lo;
        return 2 * (d.x * d.y + d.x * d.z + d.y * d.z);
    }
    static void grow(Vec3& lo, Vec3& hi, const Record& r) {
        lo = {std::min(lo.x, r.lo.x), std::min(lo.y, r.lo.y), std::min(lo.z, r.lo.z)};
        hi = {std::max(hi.x, r.hi.x), std::max(hi.y, r.hi.y), std::max(hi.z, r.hi.z)};
    }
    void sort_on(int axis, uint32_t start, uint32_t end) {
        std::sort(records.begin() + start, records.begin() + end, [axis](const Record& a, const Record& b) {
            const float ka = axis == 0 ? a.centre.x : axis == 1 ? a.centre.y : a.centre.z;
            const float kb = axis == 0 ? b.centre.x : axis == 1 ? b.centre.y : b.centre.z;
            return ka != kb ? ka < kb : a.index < b.index;
        });
    }
    void build_node(uint32_t node, uint32_t start, uint32_t end) {
        Vec3 lo{1e37f, 1e37f, 1e37f}, hi{-1e37f, -1e37f, -1e37f};
        for (uint32_t i = start; i < end; ++i) grow(lo, hi, records[i]);
        nodes[node].bounds_min = lo;
        nodes[node].bounds_max = hi;
        if (end - start == 1) {
            nodes[node].is_leaf = true;
            nodes[node].ptr = records[start].index;
            return;
        }
        const float inv = 1 / area(lo, hi);
        float best = 1e37f;
        uint32_t k = 0;
        int a = -1;
        std::vector<float> left(end - start), right(end - start);  // by position - start
        for (int axis = 0; axis < 3; ++axis) {
            sort_on(axis, start, end);
            Vec3 llo{1e37f, 1e37f, 1e37f}, lhi{-1e37f, -1e37f, -1e37f};
            for (uint32_t i = start; i + 1 < end; ++i) {
                grow(llo, lhi, records[i]);
                left[i - start] = area(llo, lhi);
            }
            Vec3 rlo{1e37f, 1e37f, 1e37f}, rhi{-1e37f, -1e37f, -1e37f};
            for (uint32_t j = end - 1; j > start; --j) {
                grow(rlo, rhi, records[j]);
                right[j - 1 - start] = area(rlo, rhi);
            }
            for (uint32_t i = start; i + 1 < end; ++i) {
                const float cost = (static_cast<float>(i - start + 1) * left[i - start] +
                                    static_cast<float>(end - 1 - i) * right[i - start]) * inv;
                // Equal costs: the split nearest the middle, then the first.
                const auto off_middle = [&](uint32_t p) { return std::abs(2 * int64_t(p + 1) - start - end); };
                if (cost < best || (a >= 0 && cost == best && off_middle(i) < off_middle(k))) {
                    best = cost;
                    k = i;
                    a = axis;
                }
            }
        }
        if (a < 0) {
            // No finite cost (records without bounds only): the z order halved.
            a = 2;
            k = start + (end - start) / 2 - 1;
        }
        sort_on(a, start, end);
        nodes[node].axis = static_cast<int8_t>(a);
        const uint32_t children = next_node + 1;
        next_node += 2;
        nodes[node].ptr = children;
        build_node(children, start, k + 1);
        build_node(children + 1, k + 1, end);
    }
    explicit ReferenceTree(const std::vector<PrimitiveBase*>& list) {
        for (uint32_t i = 0; i < list.size(); ++i) {
            records.push_back({i, list[i]->bounds_min, list[i]->bounds_max, list[i]->center()});
        }
        nodes.resize(2 * list.size() - 1);
        build_node(0, 0, static_cast<uint32_t>(list.size()));
    }
};
