#include "scene_io/numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the decimal number at the start of word, 0 if there is none.
int decimal_prefix(const char* word) {
    int i = 0;
    if (word[i] == '+' || word[i] == '-') ++i;
    int digits = 0;
    while (is_digit(word[i])) ++i, ++digits;
    if (word[i] == '.') {
        ++i;
        while (is_digit(word[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (word[i] == 'e' || word[i] == 'E') {
        int j = i + 1;
        if (word[j] == '+' || word[j] == '-') ++j;
        if (is_digit(word[j])) {
            while (is_digit(word[j])) ++j;
            i = j;
        }
    }
    return i;
}

}  // namespace

float read_decimal_float(const char* word) {
    if (decimal_prefix(word) == 0) return 0;
    // The prefix is plain decimal, so strtof reads exactly it, except that it would
    // take "0x..." as hexadecimal: there the decimal reading is the leading 0.
    const char* mantissa = word + (word[0] == '+' || word[0] == '-');
    if (mantissa[0] == '0' && (mantissa[1] == 'x' || mantissa[1] == 'X')) return word[0] == '-' ? -0.0f : 0.0f;
    return std::strtof(word, nullptr);
}

int32_t read_decimal_int(const char* word) {
    int i = 0;
    bool negative = word[0] == '-';
    if (word[0] == '+' || word[0] == '-') ++i;
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; is_digit(word[i]); ++i) {
        value = value * 10 + (word[i] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t truncate_to_int(float value) {
    if (std::isnan(value)) return 0;
    // 2^31 is exactly representable; everything at or above it clamps.
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
