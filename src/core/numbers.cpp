#include "core/numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The powers of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;
constexpr int kMaxMantissaDigits = 19;  // any 19 digits fit 64 bits

// True when d, a normal number in the float range, lies exactly halfway between two
// floats: the 29 bits a double has beyond a float's 24 read 1000...0.
bool is_float_midpoint(double d) {
    constexpr uint64_t kLowBits = (uint64_t{1} << 29) - 1;
    return (std::bit_cast<uint64_t>(d) & kLowBits) == uint64_t{1} << 28;
}

}  // namespace

// Short numbers are mantissa x 10^scale with both parts exact in doubles, so one double
// operation gives the double nearest the exact value (a normal float-range number, within
// these limits), and converting that to float gives the float nearest it too, unless the
// double is a midpoint between two floats: the only case where rounding twice can differ
// from rounding once. strtof reads the rest: correctly rounded, infinity on overflow,
// zero or a subnormal on underflow.
float read_decimal_float(const char* word) {
    const char* p = word;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    uint64_t mantissa = 0;
    int mantissa_digits = 0;  // leading zeros not counted
    int scale = 0;
    int digits = 0;
    bool too_long = false;
    auto add_digit = [&](char c) {
        ++digits;
        if (mantissa == 0 && c == '0') return;
        if (mantissa_digits == kMaxMantissaDigits) {
            too_long = true;
            return;
        }
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        ++mantissa_digits;
    };
    for (; is_digit(*p); ++p) add_digit(*p);
    if (*p == '.') {
        for (++p; is_digit(*p); ++p) {
            add_digit(*p);
            --scale;
        }
    }
    if (digits == 0) return 0;
    // A number without a nonzero digit is a zero, whatever its exponent; this also
    // reads the hexadecimal forms "0x..." as their leading 0, and keeps them from strtof.
    if (mantissa == 0) return negative ? -0.0f : 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        const bool negative_exponent = *q == '-';
        if (*q == '+' || *q == '-') ++q;
        int exponent = 0;
        for (; is_digit(*q); ++q) exponent = std::min(exponent * 10 + (*q - '0'), 1000000);
        scale += negative_exponent ? -exponent : exponent;
    }
    if (!too_long && mantissa <= kMaxExactMantissa && scale >= -kMaxExactPower && scale <= kMaxExactPower) {
        double d = static_cast<double>(mantissa);
        d = scale < 0 ? d / kExactPowers[-scale] : d * kExactPowers[scale];
        if (!is_float_midpoint(d)) {
            float f = static_cast<float>(d);
            return negative ? -f : f;
        }
    }
    // The word begins with a plain decimal number, so strtof reads exactly that.
    return std::strtof(word, nullptr);
}

int32_t read_decimal_int(const char* word, const char** end) {
    int i = 0;
    bool negative = word[0] == '-';
    if (word[0] == '+' || word[0] == '-') ++i;
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; is_digit(word[i]); ++i) {
        value = value * 10 + (word[i] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (end) *end = word + i;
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
