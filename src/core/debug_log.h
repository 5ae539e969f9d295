#pragma once
// The level-filtered log. Levels: 1 per-pixel tracing ... 5 warnings and the status line.
#include <cstdarg>

struct Scene;

using LogSink = void (*)(const char* format, va_list args);
using ProgressHook = int (*)(Scene& scene);  // result not looked at

extern int debug_level;      // 3 at start
extern LogSink log_sink;     // levels below 5 that pass the filter
extern LogSink status_sink;  // level 5
extern ProgressHook progress_hook;  // start-up sets save_frame; null: no hook
// Set by a progress hook (the window's, on Escape or a camera move) to end the frame being
// rendered early; the frame step clears it before each frame.
extern bool stop_frame;

// Null, or the test every message that passes the level takes, on its formatted text: a
// message it refuses is dropped, whatever the level and the sinks (orvex-render --quiet
// keeps only the warnings and errors with it).
using LogFilter = bool (*)(const char* text);
extern LogFilter log_filter;

// Writes the formatted text to standard output and flushes it.
void stdout_sink(const char* format, va_list args);

// Formats and routes a message that has passed the level filter.
void debug_log_emit(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// debug_log is called for every pixel at level 1: the filter runs inline and
// costs one comparison before any formatting.
inline bool log_passes(int level) { return debug_level <= 2 || level >= debug_level; }

template <typename... Args>
inline void debug_log(int level, const char* format, Args... args) {
    if (log_passes(level)) debug_log_emit(level, format, args...);
}
