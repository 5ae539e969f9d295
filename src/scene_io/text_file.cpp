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

void TextReader::fold_line_ends() {
    char* out = block.data() + end;
    const char* in = out;
    const char* stop = block.data() + read_end;
    while (in < stop) {
        const auto* cr = static_cast<const char*>(std::memchr(in, '\r', stop - in));
        const char* run_end = cr ? cr : stop;
        std::memmove(out, in, run_end - in);
        out += run_end - in;
        in = run_end;
        if (!cr) break;
        if (cr + 1 == stop) {
            // Whether it pairs with an LF shows only with the next read.
            *out = '\r';
            end = out - block.data();
            read_end = end + 1;
            return;
        }
        *out++ = cr[1] == '\n' ? '\n' : '\r';
        in = cr[1] == '\n' ? cr + 2 : cr + 1;
    }
    end = read_end = out - block.data();
}

size_t read_text_line(TextReader& reader, char* buf, size_t size, bool& cut) {
    assert(size >= 2);
    const size_t available = reader.fill(size);
    const char* text = reader.data();
    const size_t room = std::min(available, size - 1);
    const auto* lf = static_cast<const char*>(std::memchr(text, '\n', room));
    const size_t n = lf ? lf - text + 1 : room;
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    cut = false;
    size_t taken = n;
    if (!lf && n == size - 1 && available > n) {
        if (text[n] == '\n')
            ++taken;  // the line ended right at the buffer's end
        else
            cut = true;
    }
    reader.take(taken);
    return n;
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
    if (!f && fd >= 0) close(fd);
    if (reason) *reason = why;
    return f;
}

ReadError read_error(const char* path, const char* reason) {
    ReadError e;
    std::snprintf(e.text, sizeof e.text, "Error reading file: %s: %s", printable(path).text, reason);
    return e;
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
