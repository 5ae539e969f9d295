#include "engines/normal_engine.h"

#include <omp.h>

#include <algorithm>
#include <atomic>

#include "core/frame_step.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/scene.h"
#include "shading/trace.h"

void NormalEngine::render(Scene& s) {
    if (s.height <= 0) return;
    // Never trace beyond what the buffers hold.
    const int width = std::min(s.width, s.buffer_width);
    const int height = std::min(s.height, s.buffer_height);
    const uint32_t frame = frame_index;
    std::atomic<int> rows_done{0};
#pragma omp parallel for schedule(dynamic, 1)
    for (int y = 0; y < height; ++y) {
        // Each row draws from its own stream, so a render repeats whatever thread traces it.
        seed_rand15_stream(frame, static_cast<uint32_t>(y));
        for (int x = 0; x < width; ++x) trace_pixel(static_cast<float>(x), static_cast<float>(y));
        int done = rows_done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (omp_get_thread_num() == 0) report_progress("rendering", done, height);
    }
    report_progress("rendering", height, height);
}
