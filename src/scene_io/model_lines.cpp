/*
 * Steps through a model file in buffer-sized pieces, reports problems by file and line, and turns
 * words into floats.
 */
#include "scene_io/model_lines.h"

#include <cassert>
#include <cstdarg>

#include "core/printable.h"

#include "core/numbers.h"

bool ModelLines::next() {
    // was_cut and number still describe the previous piece, so the report has to come before the
    // read changes them.
    if (was_cut) report_line(path, number, "line longer than %zu characters; the rest is read as the next line\n", kSize - 1);
    length = read_text_line(reader, text, kSize, was_cut);
    if (length == 0) return false;
    ++number;
    return true;
}

bool ModelLines::next_piece() {
    assert(was_cut);
    // number stays as it is; was_cut is renewed, so a caller can repeat this while cut() holds.
    length = read_text_line(reader, text, kSize, was_cut);
    return length > 0;
}

void report_line(const char* path, int32_t line, const char* format, ...) {
    std::fprintf(stderr, "%s:%i: ", printable(path).text, line);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

int read_number_words(SplitCursor& words, const Delimiters& delimiters, float* out, int n) {
    int found = 0;
    for (; found < n; ++found) {
        const char* word = split_next(delimiters, words);
        if (!word) break;
        out[found] = read_decimal_float(word);
    }
    // Fills the rest so that out is fully set: for n = 3, "0.5 1" gives 0.5, 1, 0 and returns 2.
    for (int i = found; i < n; ++i) out[i] = 0;
    return found;
}
