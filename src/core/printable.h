#pragma once
// Text from a file, made safe to echo in a message: control characters and bytes outside
// printable ASCII are shown as \xNN, so that no escape sequence reaches the terminal or
// the console raw.
#include <cstddef>

struct Printable {
    // Echoes stop after this many characters of the text, marked with "...": a scene
    // line can be as long as the file.
    static constexpr size_t kMaxShown = 499;
    char text[kMaxShown * 4 + 4];
};

Printable printable(const char* text);
