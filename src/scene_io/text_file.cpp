#include "scene_io/text_file.h"

#include <cassert>
#include <cstring>

#include "core/debug_log.h"

int TextReader::get() {
    if (has_next) {
        has_next = false;
        return next;
    }
    int c = std::getc(file);
    if (c == '\r') {
        int d = std::getc(file);
        if (d == '\n') return '\n';
        if (d != EOF) std::ungetc(d, file);
    }
    return c;
}

int TextReader::peek() {
    if (!has_next) {
        next = get();
        has_next = true;
    }
    return next;
}

size_t read_text_line(TextReader& reader, char* buf, size_t size, bool& cut) {
    assert(size >= 2);
    size_t n = 0;
    cut = false;
    while (n + 1 < size) {
        int c = reader.get();
        if (c == EOF) break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    if (n + 1 == size && buf[n - 1] != '\n') {
        int c = reader.peek();
        if (c == '\n')
            reader.get();  // the line ended right at the buffer's end
        else
            cut = c != EOF;
    }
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
    for (int c; (c = reader.get()) != EOF;) text.push_back(static_cast<char>(c));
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

namespace {

bool is_delimiter(char c, const char* delimiters) {
    return c != '\0' && std::strchr(delimiters, c) != nullptr;
}

}  // namespace

char* split_next(const char* delimiters, SplitCursor& cursor) {
    char* p = cursor.next;
    if (!p) return nullptr;
    for (; p < cursor.end && is_delimiter(*p, delimiters); ++p)
        if (*p == '\n') ++cursor.line;
    if (p == cursor.end) {
        cursor.next = nullptr;
        return nullptr;
    }
    char* piece = p;
    cursor.piece_line = cursor.line;
    while (p < cursor.end && !is_delimiter(*p, delimiters)) ++p;
    if (p == cursor.end) {
        cursor.next = nullptr;
    } else {
        if (*p == '\n') ++cursor.line;
        *p = '\0';
        cursor.next = p + 1;
    }
    return piece;
}
