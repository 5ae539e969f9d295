#include "engines/engine_frame.h"

#include <algorithm>

#include "core/debug_log.h"
#include "core/frame_step.h"
#include "core/random.h"

FrameArea frame_area(const Scene& s) {
    if (s.width <= 0 || s.height <= 0) return {};
    const size_t w = static_cast<size_t>(s.width);
    const size_t rows = std::min({static_cast<size_t>(s.height), s.pixel_records.size() / w, s.frame_image.size() / (3 * w)});
    if (rows == 0) return {};
    return {s.width, static_cast<int>(rows)};
}

int grid_size(const Scene& s) { return std::max(s.sub_dis, 1); }

void mark_untraced(Scene& s) {
    ShadeRecord* records = s.pixel_records.data();
    const long count = static_cast<long>(s.pixel_records.size());
#pragma omp for schedule(static)
    for (long i = 0; i < count; ++i) records[i].tag = UNTRACED;
}

void seed_engine_stream(EngineStream engine, uint32_t part) {
    seed_rand15_stream(frame_index, part, static_cast<uint32_t>(engine));
}

void start_grid_frame(Scene& s) {
    debug_log(2, "entering render loop\n");
#pragma omp parallel if (worth_threads(static_cast<long>(s.pixel_records.size())))
    mark_untraced(s);
    std::fill(s.frame_image.begin(), s.frame_image.end(), 0);
}
