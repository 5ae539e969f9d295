#pragma once
// Progress of long work, for a front end that shows it: the loader and the engines report
// what they do and how far they are; nothing listens unless a front end installs a meter.
// Reports come from the main thread (an engine's parallel loop reports from one thread).
#include <cstdint>

// what: a short label; done of total units, total 0 when unknown. A null what: idle.
using ProgressMeter = void (*)(const char* what, int64_t done, int64_t total);
extern ProgressMeter progress_meter;  // null: nobody listens

inline void report_progress(const char* what, int64_t done, int64_t total) {
    if (progress_meter) progress_meter(what, done, total);
}
inline void end_progress() { report_progress(nullptr, 0, 0); }
