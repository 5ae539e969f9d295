#pragma once
// orvex-render's progress line: on a terminal, one line that rewrites itself for any
// load or frame that runs longer than a second: what runs, how far it is, the time left.
#include <cstdint>
#include <cstdio>

// Installs the progress meter and starts a ticker that redraws the line on out.
void progress_line_start(std::FILE* out);
// Clears the line, stops the ticker and removes the meter.
void progress_line_stop();

// The two halves the meter and the ticker run, with the time given.
// Records a report (see ProgressMeter).
void progress_line_note(const char* what, int64_t done, int64_t total, int64_t now_us);
// Draws the line for the work in progress, or clears it when there is none to show.
void progress_line_draw(std::FILE* out, int64_t now_us);
