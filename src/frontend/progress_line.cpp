#include "frontend/progress_line.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/progress.h"

namespace {

constexpr int64_t kShowAfterUs = 1000000;  // work quicker than this shows nothing
constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);

// The work in progress; the meter writes it from the main thread, the ticker reads it.
std::mutex state_lock;
char task[64];  // empty: idle
int64_t task_start_us = 0;
int64_t task_done = 0;
int64_t task_total = 0;
int shown_length = 0;  // characters of the line on screen, 0 when none

std::FILE* ticker_out = nullptr;
std::thread ticker;
std::condition_variable ticker_wake;
bool ticker_stop = false;

// "12 s", "3 min 05 s".
void format_seconds(char* out, size_t size, int64_t seconds) {
    if (seconds < 60)
        std::snprintf(out, size, "%lld s", static_cast<long long>(seconds));
    else
        std::snprintf(out, size, "%lld min %02lld s", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
}

void put_line(std::FILE* out, const char* text) {
    int length = static_cast<int>(std::strlen(text));
    // Blanks cover what a longer line left; the cursor goes back to the line's start, so
    // that other output overwrites the line instead of running on from it.
    std::fprintf(out, "\r%s%*s\r", text, std::max(shown_length - length, 0), "");
    std::fflush(out);
    shown_length = length;
}

void meter(const char* what, int64_t done, int64_t total) { progress_line_note(what, done, total, clock_us_now()); }

void tick() {
    std::unique_lock<std::mutex> hold(state_lock);
    while (!ticker_stop) {
        ticker_wake.wait_for(hold, kRedrawPeriod);
        hold.unlock();
        progress_line_draw(ticker_out, clock_us_now());
        hold.lock();
    }
}

}  // namespace

void progress_line_note(const char* what, int64_t done, int64_t total, int64_t now_us) {
    std::lock_guard<std::mutex> hold(state_lock);
    if (!what || (total > 0 && done >= total)) {
        // Gone at once, before the program's next output.
        task[0] = '\0';
        if (shown_length > 0 && ticker_out) put_line(ticker_out, "");
        return;
    }
    if (std::strncmp(task, what, sizeof task - 1) != 0) {
        std::snprintf(task, sizeof task, "%s", what);
        task_start_us = now_us;
    }
    task_done = done;
    task_total = total;
}

void progress_line_draw(std::FILE* out, int64_t now_us) {
    std::lock_guard<std::mutex> hold(state_lock);
    int64_t elapsed_us = now_us - task_start_us;
    if (!task[0] || elapsed_us < kShowAfterUs) {
        if (shown_length > 0) put_line(out, "");
        return;
    }
    char text[160];
    char time_text[32];
    if (task_total > 0 && task_done > 0) {
        // The rest at the pace so far.
        format_seconds(time_text, sizeof time_text, elapsed_us * (task_total - task_done) / task_done / 1000000);
        std::snprintf(text, sizeof text, "%s: %lld%% (%lld of %lld), %s left", task,
                      static_cast<long long>(task_done * 100 / task_total), static_cast<long long>(task_done),
                      static_cast<long long>(task_total), time_text);
    } else if (task_total > 0) {
        std::snprintf(text, sizeof text, "%s: 0%% (0 of %lld)", task, static_cast<long long>(task_total));
    } else {
        format_seconds(time_text, sizeof time_text, elapsed_us / 1000000);
        std::snprintf(text, sizeof text, "%s: %s", task, time_text);
    }
    put_line(out, text);
}

void progress_line_start(std::FILE* out) {
    ticker_out = out;
    ticker_stop = false;
    progress_meter = meter;
    ticker = std::thread(tick);
}

void progress_line_stop() {
    if (!ticker.joinable()) return;
    progress_meter = nullptr;
    {
        std::lock_guard<std::mutex> hold(state_lock);
        ticker_stop = true;
        task[0] = '\0';
    }
    ticker_wake.notify_one();
    ticker.join();
    progress_line_draw(ticker_out, clock_us_now());  // clears the line
}
