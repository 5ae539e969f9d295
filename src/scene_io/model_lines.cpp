#include "scene_io/model_lines.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>

#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/numbers.h"
#include "core/printable.h"

bool ModelLines::next() {
    if (was_cut) report_line(path, number, "line longer than %zu characters; the rest is read as the next line\n", kSize - 1);
    length = read_text_line(reader, text, kSize, was_cut);
    if (length == 0) return false;
    ++number;
    return true;
}

bool ModelLines::next_piece() {
    assert(was_cut);
    length = read_text_line(reader, text, kSize, was_cut);
    return length > 0;
}

bool SkippedLines::skip(const char* const* kinds, size_t n, const char* word) {
    assert(n <= kMaxKinds);  // so that every kind finds a place in seen
    const char* const* kind = std::find_if(kinds, kinds + n, [word](const char* k) { return words_equal(k, word); });
    if (kind == kinds + n) return false;
    ++lines;
    if (std::find(seen, seen + seen_count, *kind) == seen + seen_count) {
        seen[seen_count++] = *kind;
    }
    return true;
}

void SkippedLines::report(const char* path) const {
    if (lines == 0) return;
    char names[kMaxKinds * 16] = "";
    for (int i = 0, used = 0; i < seen_count; ++i)
        used += std::snprintf(names + used, sizeof names - used, i ? ", %s" : "%s", seen[i]);
    debug_log(4, "skipped %i line%s of kind%s %s in %s\n", lines, lines == 1 ? "" : "s", seen_count == 1 ? "" : "s",
              names, printable(path).text);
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
    for (int i = found; i < n; ++i) out[i] = 0;
    return found;
}
