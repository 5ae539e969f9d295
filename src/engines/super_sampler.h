#pragma once
// Anti-aliasing: nine jittered samples per pixel, each pixel the average of the samples of
// its own and its neighbours' sets that lie within 0.6 pixel of it in both directions.
#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "engines/render_engine.h"

struct Sample {
    float x = 0, y = 0;  // position in pixel units
    Color colour;
};

// The nine samples of one pixel, in the order they were drawn.
struct PixelSamples {
    Sample s[9];
};

class SuperSampler : public RenderEngine {
public:
    // Pixels are sampled and rows filtered on all cores, and rows marked finished once
    // filtered; the progress_hook is called on this thread after rows 10, 20, ... are
    // final, while the other threads go on, and the frame ends early when the hook sets
    // stop_frame.
    void render(Scene& s) override;

private:
    // A ring of sample rows, row r in slot r % kRingRows, so that the threads may sample
    // rows ahead of the oldest row still to be filtered. Kept from frame to frame at the
    // frame's width, as are the counts, so that no frame allocates.
    static constexpr int kRingRows = 24;
    // Pixels of a row handed out together.
    static constexpr int kChunkPixels = 16;
    std::vector<PixelSamples> ring_;
    std::vector<int> chunks_done_;  // per row: its chunks sampled
    std::vector<int> rows_ready_;   // per row: the rows its filter reads that are sampled
};

// Samples pixel (c, r) into samples from the super sampler's random stream number stream;
// slot (c, r) of pixel_records gets the record of the centre sample.
void sample_pixel(PixelSamples& samples, int c, int r, uint32_t stream);
// Writes pixel (c, r) of frame_image as the average of the samples of rows r - 1 .. r + 1
// (above or below may be null) and columns c - 1 .. c + 1 of the frame that lie within
// 0.6 pixel of it. Each row array holds width entries.
void filter_pixel(const PixelSamples* above, const PixelSamples* row, const PixelSamples* below, int c, int r,
                  int width);
