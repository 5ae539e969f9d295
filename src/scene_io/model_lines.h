#pragma once
// The lines of OBJ and MTL files, and their diagnostics naming file and line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scene_io/text_file.h"

// Splits OBJ words and the first word of MTL lines: no LF or CR sticks to them.
inline constexpr Delimiters kModelDelimiters{" \t\n\r"};

// Reads a text line by line into a 500-character buffer, counting lines from 1. A line
// longer than 499 characters arrives in pieces: a reader that takes the rest of the line
// reads it with next_piece; otherwise each piece is counted and read as a line of its
// own, and the cut is reported on standard error.
class ModelLines {
public:
    // lines_before: how many lines come before text, where it is a part of a file.
    ModelLines(TextSpan text, const char* file_path, int32_t lines_before = 0)
        : path(file_path), number(lines_before), reader(text) {}
    bool next();        // reads the next line; false at the end of the text
    bool next_piece();  // reads the next piece of a cut line, as part of the same line

    // Whether the current piece was cut: the line goes on in the next piece.
    bool cut() const { return was_cut; }
    // Where the next line starts.
    const char* position() const { return reader.next; }
    // The length of the next line, its LF included, when it arrives whole and no cut before
    // it is still to be reported; 0 otherwise. pass (n) then counts it without reading it.
    size_t whole_line() const;
    void pass(size_t n) {
        reader.take(n);
        ++number;
    }

    static constexpr size_t kSize = 500;
    const char* path;
    char text[kSize] = {};
    size_t length = 0;
    int32_t number = 0;
    // Whether the cut of the current line is reported when its rest is read as the next
    // line: off for a line that another reader of the same text answers for.
    bool reports_cut = true;

    // Starts cutting the current line into words.
    SplitCursor words() {
        SplitCursor c;
        split_start(c, text, length);
        return c;
    }

private:
    TextSpan reader;
    bool was_cut = false;
};

// Lines of standard records this system has no use for: counted, and summed up in one
// message per file that names each kind once, instead of one message per line.
class SkippedLines {
public:
    // Counts the line when word is one of the n kinds (string constants); false otherwise.
    bool skip(const char* const* kinds, size_t n, const char* word);
    // Logs "skipped N lines of kinds a, b in PATH" (level 4) when any line was skipped.
    void report(const char* path) const;

private:
    static constexpr int kMaxKinds = 48;
    const char* seen[kMaxKinds] = {};  // the kinds met, in the order first met
    int seen_count = 0;
    int lines = 0;
};

// Prints "path:line: " and the message on standard error.
void report_line(const char* path, int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Prints the message on standard error.
void report_model(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The messages of a model read in parts on several threads: each held with the line of
// the model it arose at, so that they can be printed in the file's order.
struct HeldMessages {
    struct Entry {
        int32_t line;
        std::string text;
    };
    std::vector<Entry> entries;
    int32_t line = 0;  // the model's line being read
};

// While set, report_line and report_model hold this thread's messages in it.
extern thread_local HeldMessages* held_messages;

// Prints the messages of all parts on standard error, line by line of the model; those
// of one line in the order they were held.
void print_held_messages(const std::vector<HeldMessages*>& parts);

// Reads up to n number words into out; those the line does not give are 0. Returns
// how many it found.
int read_number_words(SplitCursor& words, const Delimiters& delimiters, float* out, int n);
