/*
 * Loads files as text with CR LF pairs folded to LF, and cuts such text into pieces where it lies.
 * Both whole-file loaders open through open_regular_file; load_text_file then pulls blocks through
 * a TextReader and refuses oversized text, while read_file_text fills one buffer in parallel
 * slices and folds it once at the end. A cursor must be set by split_start before split_next walks
 * it, and the walk changes the text by writing zeros over delimiters.
 */
#include "scene_io/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "core/printable.h"
#include "core/scene_load.h"

TextReader::TextReader(std::FILE* f) : file(f), block(kBlock) {}

// Returns all that is buffered, often far more than n. Reading starts only with fewer than n
// characters left, and n is at most half a block, so moving them to the front always leaves room.
// Without room, fread would return 0 and pass for the end of the file.
size_t TextReader::fill(size_t n) {
    assert(n <= kBlock / 2);
    while (end - begin < n && !at_end) {
        // Move what is left, with a waiting CR, to the front and read behind it.
        std::memmove(block.data(), block.data() + begin, read_end - begin);
        end -= begin;
        read_end -= begin;
        begin = 0;
        size_t got = std::fread(block.data() + read_end, 1, kBlock - read_end, file);
        if (got == 0) {
            at_end = true;
            end = read_end;  // a CR that waited is a lone one
            break;
        }
        read_end += got;
        fold_line_ends();
    }
    return end - begin;
}

void TextReader::take(size_t n) {
    assert(n <= end - begin);
    begin += n;
}

// A CR in last place is kept at block[end], outside the available range. When "a\r" and then "\nb"
// arrive, the first call leaves end at 1 and the second folds from the CR on, giving "a\nb". At
// least one byte must be waiting, so fill calls this only after a read that got something.
void TextReader::fold_line_ends() {
    // Whether a CR that ends the block pairs with an LF shows only with the next read.
    const size_t waiting = block[read_end - 1] == '\r' ? 1 : 0;
    end += ::fold_line_ends(block.data() + end, read_end - end - waiting);
    if (waiting) block[end] = '\r';
    read_end = end + waiting;
}

size_t fold_line_ends(char* text, size_t n) {
    char* out = text;
    const char* in = text;
    const char* stop = text + n;
    while (in < stop) {
        const auto* cr = static_cast<const char*>(std::memchr(in, '\r', stop - in));
        const char* run_end = cr ? cr : stop;
        // The output never overtakes the input, but the two ranges can overlap, hence memmove.
        std::memmove(out, in, run_end - in);
        out += run_end - in;
        in = run_end;
        if (!cr) break;
        const bool pair = cr + 1 < stop && cr[1] == '\n';
        *out++ = pair ? '\n' : '\r';
        in = cr + (pair ? 2 : 1);
    }
    return out - text;
}

std::FILE* open_regular_file(const char* path, const char** reason) {
    // Without blocking, so that a FIFO without a writer is seen for what it is.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const char* why = nullptr;
    std::FILE* f = nullptr;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = std::strerror(EISDIR);  // opening a directory for reading succeeds
    else if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    else if (!(f = fdopen(fd, "r")))
        why = std::strerror(errno);
    // A stream made by fdopen owns the descriptor, so it is closed here only when there is none.
    // The reason is already taken, as close may change errno.
    if (!f && fd >= 0) close(fd);
    if (reason) *reason = why;
    return f;
}

ReadError read_error(const char* path, const char* reason) {
    ReadError e;
    std::snprintf(e.text, sizeof e.text, "Error reading file: %s: %s", printable(path).text, reason);
    return e;
}

const char* read_file_text(const char* path, FileText& text) {
    text = FileText();
    const char* reason;
    std::FILE* f = open_regular_file(path, &reason);
    if (!f) return reason;
    struct stat st;
    if (fstat(fileno(f), &st) != 0) {
        reason = std::strerror(errno);
        std::fclose(f);
        return reason;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    text.chars = std::make_unique_for_overwrite<char[]>(size + 1);
    // In slices on all cores: the pages are fresh memory, and touching them first is
    // most of the cost. A file cut short meanwhile ends at its first short slice.
    constexpr size_t kSlice = size_t{8} << 20;
    // Rounded up: 20 MiB makes 3 slices, the last of 4 MiB, and an empty file makes none.
    const int64_t slices = static_cast<int64_t>((size + kSlice - 1) / kSlice);
    size_t read_to = size;
    int error = 0;
#pragma omp parallel for schedule(dynamic, 1) if (slices > 1)
    for (int64_t i = 0; i < slices; ++i) {
        const size_t start = static_cast<size_t>(i) * kSlice, stop = std::min(start + kSlice, size);
        for (size_t at = start; at < stop;) {
            // pread takes its own offset, so the threads share one descriptor without moving a
            // common position.
            const ssize_t got = pread(fileno(f), text.chars.get() + at, stop - at, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                const int why = got < 0 ? errno : 0;
#pragma omp critical(read_file_text)
                {
                    if (why) error = why;
                    // The lowest stop wins: slices beyond it may be full, but a gap lies before
                    // them.
                    read_to = std::min(read_to, at);
                }
                break;
            }
            at += static_cast<size_t>(got);
        }
    }
    std::fclose(f);
    if (error) {
        text = FileText();
        return std::strerror(error);
    }
    text.size = fold_line_ends(text.chars.get(), read_to);
    text.chars[text.size] = '\0';
    return nullptr;
}

int load_text_file(const char* path, std::vector<char>& text) {
    const char* reason;
    std::FILE* f = open_regular_file(path, &reason);
    if (!f) {
        report_load_failure("%s\n", read_error(path, reason).text);
        return 0;
    }
    struct stat st;
    const bool too_large = fstat(fileno(f), &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxSceneText;
    text.clear();
    if (!too_large && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size) + 1);
    TextReader reader(f);
    // A file that grows while it is read stops at the bound too.
    size_t n = 0;
    // The last block may overshoot the bound, which lets the test below tell too much text from
    // text of exactly the bound.
    while (!too_large && text.size() <= kMaxSceneText && (n = reader.fill(TextReader::kBlock / 2)) > 0) {
        text.insert(text.end(), reader.data(), reader.data() + n);
        reader.take(n);
    }
    std::fclose(f);
    if (too_large || text.size() > kMaxSceneText) {
        char size[64];
        std::snprintf(size, sizeof size, "more than %zu MiB of scene text", kMaxSceneText >> 20);
        report_load_failure("%s\n", read_error(path, size).text);
        text.clear();
        return 0;
    }
    text.push_back('\0');
    return 1;
}

void split_start(SplitCursor& cursor, char* text, size_t length) {
    assert(text[length] == '\0');
    cursor.next = text;
    cursor.end = text + length;
    cursor.line = 1;
    cursor.piece_line = 0;
}

char* split_next(const Delimiters& delimiters, SplitCursor& cursor) {
    char* p = cursor.next;
    if (!p) return nullptr;
    for (; p < cursor.end && delimiters(*p); ++p)
        if (*p == '\n') ++cursor.line;
    if (p == cursor.end) {
        cursor.next = nullptr;
        return nullptr;
    }
    char* piece = p;
    cursor.piece_line = cursor.line;
    while (p < cursor.end && !delimiters(*p)) ++p;
    if (p == cursor.end) {
        cursor.next = nullptr;
    } else {
        if (*p == '\n') ++cursor.line;
        *p = '\0';
        cursor.next = p + 1;
    }
    return piece;
}
