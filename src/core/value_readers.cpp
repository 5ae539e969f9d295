/*
 * Turns the text of a number, a vector or a matrix into typed values, returning false for text
 * that does not read. read_int and read_float judge one whole string; read_vector3 and read_matrix
 * cut their text into tokens, pass each to one of those two and go on from where the last cut
 * ended. Cutting alters the text, so count_matrix_values, which only looks, has to run before
 * read_matrix on the same buffer.
 */
#include "core/value_readers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/command_tokens.h"
#include "core/numbers.h"

bool read_int(const char* text, int32_t& target) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // strtol sets errno but does not clear it, hence the reset above. Empty text leaves end at
    // text, and "12x" stops at the x. Where long has 64 bits, 3000000000 converts without ERANGE,
    // so the int32 bounds are tested too.
    if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    target = static_cast<int32_t>(v);
    return true;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when text is wholly a decimal number: optional sign, digits with an optional
// fraction, an optional exponent. No hexadecimal forms, no inf or nan.
bool is_decimal_number(const char* p) {
    if (*p == '+' || *p == '-') ++p;
    // Counts both sides of the point: "5." and ".5" pass, "." does not.
    int digits = 0;
    for (; is_digit(*p); ++p) ++digits;
    if (*p == '.')
        for (++p; is_digit(*p); ++p) ++digits;
    if (digits == 0) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!is_digit(*p)) return false;
        while (is_digit(*p)) ++p;
    }
    return *p == '\0';
}

}  // namespace

bool read_float(const char* text, float& target) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (!is_decimal_number(text)) return false;
    // Numbers beyond the float range would poison every later computation.
    float f = read_decimal_float(text);
    if (!std::isfinite(f)) return false;
    target = f;
    return true;
}

bool read_vector3(char* text, Vec3& target) {
    float* components[3] = {&target.x, &target.y, &target.z};
    for (float* c : components) {
        char* tok = cut_token(text, "{ ,}", &text);
        if (!tok || !read_float(tok, *c)) return false;
    }
    return true;
}

namespace {

// A blank is no separator: "1 2" is one element, which read_float refuses.
constexpr const char* kMatrixSeparators = "{},\r\n";

// Whether the n characters at text are all blanks.
bool blank(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (text[i] != ' ' && text[i] != '\t') return false;
    return true;
}

}  // namespace

bool read_matrix(char* text, Matrix& target, char** rest, MatrixFault* fault) {
    MatrixFault unused;
    MatrixFault& f = fault ? *fault : unused;
    f = {};
    int32_t columns = -1;
    char* tok = cut_token(text, ",", &text);
    if (!tok || !read_int(tok, columns)) columns = -1;
    int32_t rows = -1;
    tok = cut_token(text, ",", &text);
    if (!tok || !read_int(tok, rows) || columns < 0 || rows < 0) {
        f.kind = MatrixFault::kShape;
        return false;
    }
    // Multiplied in 64 bits, since 100000 x 100000 would overflow int32 before the limit is
    // tested. Zero columns or rows pass and read no elements.
    int64_t count = static_cast<int64_t>(columns) * rows;
    if (count > kMaxMatrixElements) {
        f.kind = MatrixFault::kTooLarge;
        return false;
    }

    target.columns = columns;
    target.rows = rows;
    target.count = static_cast<int32_t>(count);
    target.values.assign(static_cast<size_t>(count), 0.0f);
    for (size_t i = 0; i < target.values.size(); ++i) {
        tok = cut_token(text, kMatrixSeparators, &text);
        if (!tok || !read_float(tok, target.values[i])) {
            f.kind = tok ? MatrixFault::kBadValue : MatrixFault::kMissingValue;
            f.value = static_cast<int32_t>(i + 1);
            return false;
        }
    }
    if (rest) *rest = text;
    return true;
}

int32_t count_matrix_values(const char* text) {
    // Past the columns' and the rows' commas.
    for (int commas = 0; commas < 2; ++text)
        if (*text == '\0') return 0;
        else if (*text == ',') ++commas;
    // For "2,2,{1,,3}" the scan starts at the opening brace: its pieces are empty, 1, empty and 3,
    // so the result is 2 although the shape asks for 4.
    const char* last_brace = std::strrchr(text, '}');
    const char* end = last_brace ? last_brace : text + std::strlen(text);
    int32_t values = 0;
    while (text < end) {
        const size_t n = std::min(std::strcspn(text, kMatrixSeparators), static_cast<size_t>(end - text));
        values += !blank(text, n);
        text += n + 1;
    }
    return values;
}
