#include "core/debug_log.h"

#include <cstddef>
#include <cstdio>

int debug_level = 3;
LogSink log_sink = stdout_sink;
LogSink status_sink = stdout_sink;
ProgressHook progress_hook = nullptr;
bool stop_frame = false;
LogFilter log_filter = nullptr;

namespace {

constexpr size_t kFilteredTextSize = 5000;  // what the filter sees of a message

bool filter_passes(const char* format, va_list args) {
    char text[kFilteredTextSize];
    std::vsnprintf(text, sizeof text, format, args);
    return log_filter(text);
}

}  // namespace

void stdout_sink(const char* format, va_list args) {
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

void debug_log_emit(int level, const char* format, ...) {
    va_list args;
    if (log_filter) {
        va_start(args, format);
        const bool passes = filter_passes(format, args);
        va_end(args);
        if (!passes) return;
    }
    va_start(args, format);
    if (debug_level <= 2) {
        // Every level goes straight to standard output; stdio locks per call, so
        // render threads may log here without corrupting the output.
        std::fflush(stdout);
        std::vfprintf(stdout, format, args);
        std::fflush(stderr);
    } else if (level == 5) {
        status_sink(format, args);
    } else {
        log_sink(format, args);
    }
    va_end(args);
}
