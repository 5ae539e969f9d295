/*
 * Cuts model text into lines held in a fixed buffer, numbers them, and handles the messages that
 * arise while reading. Messages go to standard error at once, or into the thread's held list when
 * one is set, to be merged by line number later. Records of unused kinds are tallied instead and
 * summed up once.
 */
#include "scene_io/model_lines.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstring>

#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/numbers.h"
#include "core/printable.h"

bool ModelLines::next() {
    // The report comes before the read, while was_cut and number still describe the cut piece. A
    // line of 1200 characters read by next alone arrives as 499, 499 and 202, counts as three
    // lines and is reported twice.
    if (was_cut && reports_cut) report_line(path, number, "line longer than %zu characters; the rest is read as the next line\n", kSize - 1);
    length = read_text_line(reader, text, kSize, was_cut);
    if (length == 0) return false;
    ++number;
    return true;
}

bool ModelLines::next_piece() {
    assert(was_cut);
    // The number stays as it is, so messages about a later piece still name the line it belongs
    // to.
    length = read_text_line(reader, text, kSize, was_cut);
    return length > 0;
}

size_t ModelLines::whole_line() const {
    const size_t available = reader.fill(kSize);
    // After a cut, 0 sends the caller back to next, which reports it; pass would not.
    if (was_cut || available == 0) return 0;
    // A line of kSize - 1 characters and its LF arrives whole too.
    const auto* lf = static_cast<const char*>(std::memchr(reader.data(), '\n', std::min(available, kSize)));
    if (lf) return static_cast<size_t>(lf - reader.data()) + 1;
    // Without an LF, fewer than kSize characters are the text's last line, so 120 left gives 120;
    // a full 500 means the line will be cut.
    return available < kSize ? available : 0;
}

bool SkippedLines::skip(const char* const* kinds, size_t n, const char* word) {
    assert(n <= kMaxKinds);  // so that every kind finds a place in seen
    const char* const* kind = std::find_if(kinds, kinds + n, [word](const char* k) { return words_equal(k, word); });
    if (kind == kinds + n) return false;
    ++lines;
    // Compares pointers, not letters: seen holds entries of the caller's table, so repeats are
    // recognised when the same table is passed each time.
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

thread_local HeldMessages* held_messages = nullptr;

namespace {

void vreport(const char* prefix, const char* format, va_list args) {
    if (!held_messages) {
        std::fputs(prefix, stderr);
        std::vfprintf(stderr, format, args);
        return;
    }
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    std::string text = prefix;
    const size_t at = text.size();
    // One extra character for the terminating null that vsnprintf writes; pop_back drops it again.
    text.resize(at + static_cast<size_t>(std::max(n, 0)) + 1);
    std::vsnprintf(text.data() + at, text.size() - at, format, args);
    text.pop_back();
    held_messages->entries.push_back({held_messages->line, std::move(text)});
}

}  // namespace

void report_line(const char* path, int32_t line, const char* format, ...) {
    char prefix[4200];
    std::snprintf(prefix, sizeof prefix, "%s:%i: ", printable(path).text, line);
    va_list args;
    va_start(args, format);
    vreport(prefix, format, args);
    va_end(args);
}

void report_model(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport("", format, args);
    va_end(args);
}

void print_held_messages(const std::vector<HeldMessages*>& parts) {
    std::vector<const HeldMessages::Entry*> all;
    for (const HeldMessages* part : parts)
        for (const HeldMessages::Entry& e : part->entries) all.push_back(&e);
    // Stability keeps messages of one line in the order of parts, then in the order held.
    std::stable_sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->line < b->line; });
    for (const HeldMessages::Entry* e : all) std::fputs(e->text.c_str(), stderr);
}

int read_number_words(SplitCursor& words, const Delimiters& delimiters, float* out, int n) {
    int found = 0;
    for (; found < n; ++found) {
        // Only a missing word ends the loop. For "0.5 0.25" and n = 3, out becomes 0.5, 0.25, 0
        // and the result is 2, by which read_colour knows to complain.
        const char* word = split_next(delimiters, words);
        if (!word) break;
        out[found] = read_decimal_float(word);
    }
    for (int i = found; i < n; ++i) out[i] = 0;
    return found;
}
