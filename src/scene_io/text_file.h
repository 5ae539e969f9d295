#pragma once
// Reading text files as text (a CR LF pair arrives as one LF) and cutting text into
// lines and words in place.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// Reads a file in large blocks, CR LF pairs folded into LF as they arrive; a lone CR
// stays. The characters not yet taken lie at data().
class TextReader {
public:
    explicit TextReader(std::FILE* f);
    // Makes at least n characters available (fewer only at the end of the file) and
    // returns how many there are. n is at most kBlock / 2.
    size_t fill(size_t n);
    const char* data() const { return block.data() + begin; }
    void take(size_t n);  // drops the first n available characters

    static constexpr size_t kBlock = 64 * 1024;

private:
    void fold_line_ends();  // folds block[end, read_end) in place

    std::FILE* file;
    std::vector<char> block;
    size_t begin = 0, end = 0;  // the available characters: block[begin, end)
    size_t read_end = 0;        // a CR at block[end] waits for the next character
    bool at_end = false;
};

// Text already in memory, read as a TextReader reads a file.
struct TextSpan {
    const char* next;
    const char* end;
    size_t fill(size_t) const { return static_cast<size_t>(end - next); }
    const char* data() const { return next; }
    void take(size_t n) { next += n; }
};

// Reads one line of a TextReader or a TextSpan into buf: at most size - 1 characters, the
// line's LF kept when it fits, then a terminating zero. Returns the number of characters
// stored, 0 at the end of the text. cut is set when the line goes on beyond the buffer
// (the rest arrives as the next line); a line that fills the buffer exactly and then ends
// is not cut.
template <typename Reader>
size_t read_text_line(Reader& reader, char* buf, size_t size, bool& cut) {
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

// Folds the CR LF pairs of text[0, n) into LF in place and returns the new length; a lone
// CR, one at the end too, stays.
size_t fold_line_ends(char* text, size_t n);

// Opens path for reading when it names a regular file (links followed); null for
// anything else. A directory, FIFO or device is never read: it would fail, block or
// never end. When it returns null and reason is given, *reason says why: the system's
// words ("No such file or directory", "Is a directory") or "not a regular file".
std::FILE* open_regular_file(const char* path, const char** reason = nullptr);

// "Error reading file: PATH: REASON", the path shown through printable; no line feed.
struct ReadError {
    char text[4096];
};
ReadError read_error(const char* path, const char* reason);

// A whole file in memory, its CR LF pairs folded into LF.
struct FileText {
    std::unique_ptr<char[]> chars;
    size_t size = 0;
    TextSpan span() const { return {chars.get(), chars.get() + size}; }
};

// Reads the regular file at path into text, large files on all cores; what the file
// holds when the read starts is read, bytes added later are not. Null when it is read,
// else why not (as open_regular_file gives it, or the system's words).
const char* read_file_text(const char* path, FileText& text);

// Scene text beyond this is refused before it is read.
inline constexpr size_t kMaxSceneText = size_t{256} << 20;

// Reads the whole file into text, followed by a terminating zero. Returns 0 when it
// cannot be opened or holds more than kMaxSceneText characters, and reports its
// read_error through report_load_failure.
int load_text_file(const char* path, std::vector<char>& text);

// A position in a text being cut into pieces, and the line number there. NUL bytes in
// the text are ordinary characters (a piece holding one reads as ending there).
struct SplitCursor {
    char* next = nullptr;  // null once the text is used up
    char* end = nullptr;
    int32_t line = 1;        // line number at next: 1 + the line feeds passed so far
    int32_t piece_line = 0;  // line on which the last piece began
};

// The characters a text is split at, as a table. NUL is never one of them. Hot paths
// keep a constant set; a string given in its place builds the table at each call.
struct Delimiters {
    constexpr Delimiters(const char* chars) : is{} {
        for (; *chars; ++chars) is[static_cast<unsigned char>(*chars)] = true;
    }
    bool operator()(char c) const { return is[static_cast<unsigned char>(c)]; }

    bool is[256];
};

// Starts cutting text[0, length); text[length] must be the terminating zero.
void split_start(SplitCursor& cursor, char* text, size_t length);

// Skips delimiters, then returns the piece up to the next delimiter, which is
// overwritten with a zero; the cursor moves past it. Null at the end of the text.
char* split_next(const Delimiters& delimiters, SplitCursor& cursor);
