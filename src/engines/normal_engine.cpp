#include "engines/normal_engine.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "core/debug_log.h"
#include "core/finished_rows.h"
#include "core/frame_step.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/scene.h"
#include "shading/trace.h"

namespace {

using HookClock = std::chrono::steady_clock;
// Often enough that a key press is answered well within 100 ms, seldom enough that the
// hook (events and a copy of the frame to the window) costs the frame next to nothing.
constexpr auto kHookInterval = std::chrono::milliseconds(30);

}  // namespace

void NormalEngine::render(Scene& s) {
    if (s.height <= 0) return;
    // Never trace beyond what the buffers hold.
    const int width = std::min(s.width, s.buffer_width);
    const int height = std::min(s.height, s.buffer_height);
    const uint32_t frame = frame_index;
    std::atomic<int> rows_done{0};
    std::atomic<bool> stopping{false};
    stop_frame = false;
    clear_finished_rows(height);
    HookClock::time_point next_hook = HookClock::now() + kHookInterval;
    // Rows go out in pairs, whose primary rays are traced in packets of 4 x 2 pixels.
    const int pairs = height / 2 + height % 2;
#pragma omp parallel for schedule(dynamic, 1)
    for (int pair = 0; pair < pairs; ++pair) {
        // Once the hook has ended the frame the remaining rows are skipped (a parallel
        // loop cannot be left early).
        if (stopping.load(std::memory_order_relaxed)) continue;
        const int y = 2 * pair;
        const int rows = std::min(2, height - y);
        // Each row draws from its own stream, so a render repeats whatever thread traces it.
        if (rows == 2) {
            RandState streams[2] = {stream_state(frame, static_cast<uint32_t>(y)),
                                    stream_state(frame, static_cast<uint32_t>(y + 1))};
            trace_row_pair(0, y, width, streams);
        } else {
            seed_rand15_stream(frame, static_cast<uint32_t>(y));
            trace_pixels(0, y, width);
        }
        for (int row = y; row < y + rows; ++row) mark_row_finished(row);  // the hook may show them from now on
        int done = rows_done.fetch_add(rows, std::memory_order_relaxed) + rows;
        if (omp_get_thread_num() != 0) continue;
        report_progress("rendering", done, height);
        // The hook runs on the calling thread, between its row pairs, while the others trace on.
        if (progress_hook && HookClock::now() >= next_hook) {
            progress_hook(s);
            if (stop_frame) stopping.store(true, std::memory_order_relaxed);
            next_hook = HookClock::now() + kHookInterval;
        }
    }
    if (!stop_frame) report_progress("rendering", height, height);
}
