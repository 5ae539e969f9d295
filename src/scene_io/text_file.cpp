#include "scene_io/text_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/debug_log.h"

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

int load_text_file(const char* path, std::vector<char>& text) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) {
        debug_log(5, "Error reading file: %s\n", path);
        return 0;
    }
    text.clear();
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size > 0) text.reserve(static_cast<size_t>(size) + 1);
        std::rewind(f);
    }
    TextReader reader(f);
    for (size_t n; (n = reader.fill(TextReader::kBlock / 2)) > 0; reader.take(n))
        text.insert(text.end(), reader.data(), reader.data() + n);
    text.push_back('\0');
    std::fclose(f);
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
