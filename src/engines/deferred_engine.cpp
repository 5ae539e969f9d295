#include "engines/deferred_engine.h"

#include <algorithm>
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

Vec3 bilinear(Vec3 tl, Vec3 tr, Vec3 bl, Vec3 br, float u, float v) {
    return tl * ((1 - u) * (1 - v)) + tr * (u * (1 - v)) + bl * ((1 - u) * v) + br * (u * v);
}

// Every pixel shaded once from its record, a traced corner's as trace_pixel would shade
// it. A slot nothing filled this frame (odd tile sizes leave some) is traced instead: its
// record is stale or empty.
void shade_frame(const FrameArea& f) {
#pragma omp parallel for schedule(dynamic, 1) if (worth_threads(static_cast<long>(f.width) * f.height))
    for (int y = 0; y < f.height; ++y) {
        seed_engine_stream(EngineStream::kDeferredShading, static_cast<uint32_t>(y));
        for (int x = 0; x < f.width; ++x) {
            ShadeRecord& rec = record_at(scene, x, y);
            if (reach_first(x, y)) {
                trace_pixel(static_cast<float>(x), static_cast<float>(y));
                continue;
            }
            assert(rec.prim && rec.prim->shader);
            // The record keeps its point, as trace_pixel's does, whatever the shader moves.
            const Vec3 point = rec.hit_point;
            Color colour;
            rec.prim->shader(rec, colour);
            rec.hit_point = point;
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
    const int32_t tl = record_at(scene, x, y).tag, tr = record_at(scene, x + s, y).tag;
    const int32_t br = record_at(scene, x + s, y + s).tag, bl = record_at(scene, x, y + s).tag;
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
    const ShadeRecord tl = record_at(scene, x, y), tr = record_at(scene, x + s, y);
    const ShadeRecord bl = record_at(scene, x, y + s), br = record_at(scene, x + s, y + s);
    const float w = 1.0f / static_cast<float>(s);
    float v = 0;
    for (int i = 0; i < s; ++i, v += w) {
        ShadeRecord* slot = &record_at(scene, x, y + i);
        float u = 0;
        for (int j = 0; j < s; ++j, u += w, ++slot) {
            // Traced slots keep their own geometry; so do those an earlier tile filled.
            if (!reach_first(x + j, y + i)) continue;
            slot->prim = tl.prim;
            slot->tag = tl.tag;
            slot->depth = tl.depth;
            slot->origin = tl.origin;
            slot->screen.x = static_cast<float>(x + j);
            slot->screen.y = static_cast<float>(y + i);
            slot->face = tl.face;
            slot->hit_point = bilinear(tl.hit_point, tr.hit_point, bl.hit_point, br.hit_point, u, v);
            slot->dir = bilinear(tl.dir, tr.dir, bl.dir, br.dir, u, v);
            slot->normal = bilinear(tl.normal, tr.normal, bl.normal, br.normal, u, v);
        }
    }
    debug_log(1, "}interpolate\n");
}
