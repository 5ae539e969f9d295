#include "engines/engine_frame.h"

#include <algorithm>

#include "core/frame_step.h"
#include "core/random.h"
#include "shading/trace.h"

FrameArea frame_area(const Scene& s) {
    if (s.width <= 0 || s.height <= 0) return {};
    const size_t w = static_cast<size_t>(s.width);
    const size_t rows = std::min({static_cast<size_t>(s.height), s.pixel_records.size() / w, s.frame_image.size() / (3 * w)});
    if (rows == 0) return {};
    return {s.width, static_cast<int>(rows)};
}

int grid_size(const Scene& s) { return std::max(s.sub_dis, 1); }

namespace {

void trace_if_untraced(const FrameArea& f, int64_t x, int64_t y, CornerTrace trace) {
    if (!in_area(f, x, y)) return;
    if (record_at(scene, static_cast<int>(x), static_cast<int>(y)).tag == UNTRACED)
        trace(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace

void trace_untraced_corners(const FrameArea& f, int64_t x, int64_t y, int64_t s, CornerTrace trace) {
    trace_if_untraced(f, x, y, trace);
    trace_if_untraced(f, x + s, y, trace);
    trace_if_untraced(f, x, y + s, trace);
    trace_if_untraced(f, x + s, y + s, trace);
}

void mark_untraced(Scene& s) {
    ShadeRecord* records = s.pixel_records.data();
    const long count = static_cast<long>(s.pixel_records.size());
#pragma omp for schedule(static)
    for (long i = 0; i < count; ++i) records[i].tag = UNTRACED;
}

void seed_engine_stream(EngineStream engine, uint32_t part) {
    seed_rand15_stream(frame_index, part, static_cast<uint32_t>(engine));
}
