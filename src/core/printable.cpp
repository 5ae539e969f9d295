/*
 * Copies text into a fixed buffer, escaping bytes outside printable ASCII and marking a cut.
 */
#include "core/printable.h"

#include <cstring>

Printable printable(const char* text) {
    static constexpr char kHex[] = "0123456789abcdef";
    Printable out;
    char* p = out.text;
    size_t shown = 0;
    // Counts source characters, not output: 499 escapes of 4 bytes fill 1996, leaving 4 for the
    // dots and terminator.
    for (; *text && shown < Printable::kMaxShown; ++text, ++shown) {
        const auto c = static_cast<unsigned char>(*text);
        if (c >= 0x20 && c < 0x7f) {
            *p++ = static_cast<char>(c);
        } else {
            *p++ = '\\';
            *p++ = 'x';
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 15];
        }
    }
    if (*text) {
        std::memcpy(p, "...", 3);
        p += 3;
    }
    *p = '\0';
    return out;
}
