#pragma once
// Reading text files as text (a CR LF pair arrives as one LF) and cutting text into
// lines and words in place.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Character by character with one character of lookahead.
class TextReader {
public:
    explicit TextReader(std::FILE* f) : file(f) {}
    int get();  // the next character, or EOF
    int peek();

private:
    std::FILE* file;
    int next = EOF;
    bool has_next = false;
};

// Reads one line into buf: at most size - 1 characters, the line's LF kept when it
// fits, then a terminating zero. Returns the number of characters stored, 0 at the end
// of the file. cut is set when the line goes on beyond the buffer (the rest arrives
// as the next line); a line that fills the buffer exactly and then ends is not cut.
size_t read_text_line(TextReader& reader, char* buf, size_t size, bool& cut);

// Reads the whole file into text, followed by a terminating zero. Logs
// "Error reading file: %s\n" at level 5 and returns 0 when it cannot be opened.
int load_text_file(const char* path, std::vector<char>& text);

// A position in a text being cut into pieces, and the line number there. NUL bytes in
// the text are ordinary characters (a piece holding one reads as ending there).
struct SplitCursor {
    char* next = nullptr;  // null once the text is used up
    char* end = nullptr;
    int32_t line = 1;        // line number at next: 1 + the line feeds passed so far
    int32_t piece_line = 0;  // line on which the last piece began
};

// Starts cutting text[0, length); text[length] must be the terminating zero.
void split_start(SplitCursor& cursor, char* text, size_t length);

// Skips delimiters, then returns the piece up to the next delimiter, which is
// overwritten with a zero; the cursor moves past it. Null at the end of the text.
char* split_next(const char* delimiters, SplitCursor& cursor);
