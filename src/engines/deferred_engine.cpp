#include "engines/deferred_engine.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "core/debug_log.h"
#include "engines/engine_frame.h"
#include "engines/tile_walk.h"
#include "geometry/primitive.h"
#include "shading/trace.h"

namespace {

bool deferred_is_final(int x, int y, int s) { return s < scene.sub_level || deferred_tile_check(x, y, s); }

// Corners are traced for their geometry only: every pixel is shaded once, in shade_frame.
constexpr TileRules kDeferredRules = {record_corners, EngineStream::kDeferredTiles, deferred_is_final,
                                      interpolate_records, nullptr};

// Corners in the order top-left, top-right, bottom-left, bottom-right.
Vec3 bilinear(const std::array<Vec3, 4>& c, float u, float v) {
    return c[0] * ((1 - u) * (1 - v)) + c[1] * (u * (1 - v)) + c[2] * ((1 - u) * v) + c[3] * (u * v);
}

// Every pixel shaded once from its record, a traced corner's as trace_pixel would shade
// it. A slot nothing filled this frame (odd tile sizes leave some) is traced instead: its
// record is stale or empty.
void shade_frame(const FrameArea& f) {
    PixelRecords& records = scene.pixel_records;
#pragma omp parallel for schedule(dynamic, 1) if (worth_threads(static_cast<long>(f.width) * f.height))
    for (int y = 0; y < f.height; ++y) {
        seed_engine_stream(EngineStream::kDeferredShading, static_cast<uint32_t>(y));
        ShadeRecord rec;
        for (int x = 0; x < f.width; ++x) {
            if (reach_first(x, y)) {
                trace_pixel(static_cast<float>(x), static_cast<float>(y));
                continue;
            }
            const size_t slot = slot_at(scene, x, y);
            records.load(slot, x, y, rec);
            assert(rec.prim && rec.prim->shader);
            Color colour;
            rec.prim->shader(rec, colour);
            // The record keeps its point, as trace_pixel's does, whatever the shader moves.
            rec.hit_point = records.hit_points[slot];
            records.store(slot, rec);
            put_pixel(x, y, colour);
        }
    }
}

}  // namespace

void DeferredEngine::render(Scene& s) {
    start_grid_frame(s);
    const FrameArea f = frame_area(s);
    refine_grid(f, grid_size(s), kDeferredRules);
    shade_frame(f);
    finish_grid_frame(s);
}

void deferred_tile(int64_t x, int64_t y, int64_t s) { refine_tile(frame_area(scene), x, y, s, kDeferredRules); }

bool deferred_tile_check(int x, int y, int s) {
    debug_log(1, "{deferred_tile_check\n");
    const int32_t tl = tag_at(scene, x, y), tr = tag_at(scene, x + s, y);
    const int32_t br = tag_at(scene, x + s, y + s), bl = tag_at(scene, x, y + s);
    if (tl == tr && tl == br && tl == bl) {
        debug_log(1, "}deferred_tile_check: match\n");
        return true;
    }
    debug_log(1, "}deferred_tile_check: objs: %i %i %i %i\n", tl, tr, br, bl);
    return false;
}

void interpolate_records(int x, int y, int s) {
    assert(s > 0 && x >= 0 && y >= 0 && x + s < scene.width);
    debug_log(1, "{interpolate: %i\n", s);
    PixelRecords& records = scene.pixel_records;
    const size_t tl = slot_at(scene, x, y), tr = slot_at(scene, x + s, y);
    const size_t bl = slot_at(scene, x, y + s), br = slot_at(scene, x + s, y + s);
    const auto corners = [tl, tr, bl, br](const std::vector<Vec3>& plane) {
        return std::array<Vec3, 4>{plane[tl], plane[tr], plane[bl], plane[br]};
    };
    const std::array<Vec3, 4> hit = corners(records.hit_points), dir = corners(records.dirs),
                              normal = corners(records.normals);
    // A stored record's origin and screen position are implied (zero and its pixel's), as
    // TL's are; light_index stays as the slot had it.
    const int32_t tag = records.tags[tl];
    const PixelRest named = records.rest[tl];
    const float w = 1.0f / static_cast<float>(s);
    float v = 0;
    for (int i = 0; i < s; ++i, v += w) {
        size_t slot = slot_at(scene, x, y + i);
        float u = 0;
        for (int j = 0; j < s; ++j, u += w, ++slot) {
            // Traced slots keep their own geometry; so do those an earlier tile filled.
            if (!reach_first(x + j, y + i)) continue;
            records.tags[slot] = tag;
            records.rest[slot].prim = named.prim;
            records.rest[slot].face = named.face;
            records.rest[slot].depth = named.depth;
            records.hit_points[slot] = bilinear(hit, u, v);
            records.dirs[slot] = bilinear(dir, u, v);
            records.normals[slot] = bilinear(normal, u, v);
        }
    }
    debug_log(1, "}interpolate\n");
}
