/*
 * Limits the engines to the whole rows their buffers hold and keeps the books of a sub-sampling
 * frame. start_grid_frame clears the shared reach_mask, tiles mark pixels in it, and
 * finish_grid_frame blackens and untags those left unmarked. The frame's size and buffers must
 * stay the same in between, as the mask keeps the width it was started with.
 */
#include "engines/engine_frame.h"

#include <algorithm>

#include "core/debug_log.h"
#include "core/frame_step.h"
#include "core/random.h"

FrameArea frame_area(const Scene& s) {
    // A zero width would divide by zero below, and a negative one would wrap to a huge size_t.
    if (s.width <= 0 || s.height <= 0) return {};
    const size_t w = static_cast<size_t>(s.width);
    // Width 100, height 50, 4000 records and 12600 image bytes give min(50, 40, 42) = 40 rows.
    const size_t rows = std::min({static_cast<size_t>(s.height), s.pixel_records.size() / w, s.frame_image.size() / (3 * w)});
    if (rows == 0) return {};
    return {s.width, static_cast<int>(rows)};
}

int grid_size(const Scene& s) { return std::max(s.sub_dis, 1); }

void mark_untraced(Scene& s) {
    int32_t* tags = s.pixel_records.tags.data();
    const long count = static_cast<long>(s.pixel_records.size());
#pragma omp for schedule(static)
    for (long i = 0; i < count; ++i) tags[i] = UNTRACED;
}

void seed_engine_stream(EngineStream engine, uint32_t part) {
    seed_rand15_stream(frame_index, part, static_cast<uint32_t>(engine));
}

ReachMask reach_mask;

void start_reach(const FrameArea& f) {
    const size_t pixels = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    // The mask never shrinks, so bytes past this frame's pixels may hold old marks.
    if (reach_mask.bytes.size() < pixels) reach_mask.bytes.resize(pixels);
    reach_mask.width = static_cast<size_t>(f.width);
    std::fill(reach_mask.bytes.begin(), reach_mask.bytes.begin() + static_cast<std::ptrdiff_t>(pixels), 0);
}

void start_grid_frame(Scene& s) {
    debug_log(2, "entering render loop\n");
    start_reach(frame_area(s));
}

void finish_grid_frame(Scene& s) {
    const FrameArea f = frame_area(s);
#pragma omp parallel for schedule(static) if (worth_threads(int64_t{f.width} * f.height))
    for (int y = 0; y < f.height; ++y) {
        const uint8_t* row = &reach_mask.bytes[static_cast<size_t>(y) * reach_mask.width];
        for (int x = 0; x < f.width; ++x) {
            if (row[x]) continue;
            tag_at(s, x, y) = UNTRACED;
            std::fill_n(image_at(s, x, y), 3, 0);
        }
    }
    // Rows past the frame area (buffers shorter than the frame) hold nothing of it.
    const size_t shown = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    std::vector<int32_t>& tags = s.pixel_records.tags;
    // For an empty area shown is 0, so every tag and image byte is reset.
    std::fill(tags.begin() + static_cast<std::ptrdiff_t>(std::min(shown, tags.size())), tags.end(), UNTRACED);
    std::fill(s.frame_image.begin() + static_cast<std::ptrdiff_t>(std::min(3 * shown, s.frame_image.size())),
              s.frame_image.end(), 0);
}
