#pragma once
// A frame's per-pixel shading records, kept as planes so that each engine and filter
// reads only what it uses: the tags (sub-sampling, hilight), the hit points and normals
// (reprojection), and the directions and the rest that deferred shading needs to hand a
// shader its record back.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/shade_record.h"

// A record's fields that no filter reads apart. A stored record's light index is below
// kMaxLights and its depth 0 but for the one or two levels a shader moves it by, so
// both fit 16 bits.
struct PixelRest {
    const PrimitiveBase* prim = nullptr;
    int32_t face = -1;
    int16_t light_index = 0;
    int16_t depth = 0;
};
static_assert(sizeof(PixelRest) == 16);

// Every stored record is a primary one: its origin is zero and its screen position the
// pixel's own, so neither is kept. (trace_pixel at a fractional position, and the super
// sampler's jittered centre sample, store their record with the position of the pixel
// they fall in.)
struct PixelRecords {
    std::vector<int32_t> tags;
    std::vector<Vec3> hit_points;
    std::vector<Vec3> normals;
    std::vector<Vec3> dirs;
    std::vector<PixelRest> rest;

    size_t size() const { return tags.size(); }
    // slots holding the default ShadeRecord; the old slots' memory is freed first.
    void assign(size_t slots);
    // No slots, and no memory held.
    void release();

    void store(size_t slot, const ShadeRecord& rec) {
        assert(rec.origin == Vec3{} && rec.screen.z == 0);
        assert(rec.light_index == static_cast<int16_t>(rec.light_index) && rec.depth == static_cast<int16_t>(rec.depth));
        tags[slot] = rec.tag;
        hit_points[slot] = rec.hit_point;
        normals[slot] = rec.normal;
        dirs[slot] = rec.dir;
        rest[slot] = {rec.prim, rec.face, static_cast<int16_t>(rec.light_index), static_cast<int16_t>(rec.depth)};
    }

    // The record stored in slot, which holds pixel (x, y).
    void load(size_t slot, int x, int y, ShadeRecord& rec) const {
        const PixelRest& r = rest[slot];
        rec.prim = r.prim;
        rec.screen = {static_cast<float>(x), static_cast<float>(y), 0};
        rec.tag = tags[slot];
        rec.light_index = r.light_index;
        rec.origin = {};
        rec.hit_point = hit_points[slot];
        rec.dir = dirs[slot];
        rec.normal = normals[slot];
        rec.depth = r.depth;
        rec.face = r.face;
    }
};
