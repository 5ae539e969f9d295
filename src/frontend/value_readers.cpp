/*
 * Turns scene text into numbers, vectors and matrices, reporting bad input by returning false. The
 * vector and matrix readers cut tokens and pass each to the scalar readers, which write their
 * target only on success.
 */
#include "frontend/value_readers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "frontend/command_tokens.h"

bool read_int(const char* text, int32_t& target) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale ERANGE would reject a good
    // number.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    target = static_cast<int32_t>(v);
    return true;
}

bool read_float(const char* text, float& target) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0') return false;
    // nan, inf and numbers beyond the float range would poison every later computation.
    float f = static_cast<float>(v);
    if (!std::isfinite(f)) return false;
    target = f;
    return true;
}

bool read_vector3(char* text, Vec3& target) {
    float* components[3] = {&target.x, &target.y, &target.z};
    // Components are written as they are read, so a failure at z leaves x and y changed.
    for (float* c : components) {
        char* tok = cut_token(text, "{ ,}", &text);
        if (!tok || !read_float(tok, *c)) return false;
    }
    return true;
}

bool read_matrix(char* text, Matrix& target, char** rest) {
    int32_t columns = -1;
    char* tok = cut_token(text, ",", &text);
    if (!tok || !read_int(tok, columns)) columns = -1;
    int32_t rows = -1;
    tok = cut_token(text, ",", &text);
    if (!tok || !read_int(tok, rows)) return false;
    if (columns < 0 || rows < 0) return false;
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    int64_t count = static_cast<int64_t>(columns) * rows;
    if (count > kMaxMatrixElements) return false;

    target.columns = columns;
    target.rows = rows;
    target.count = static_cast<int32_t>(count);
    // From here a bad value still returns false, but target keeps its new size, with zeros for the
    // values not read.
    target.values.assign(static_cast<size_t>(count), 0.0f);
    for (float& v : target.values) {
        tok = cut_token(text, "{},\r\n", &text);
        if (!tok || !read_float(tok, v)) return false;
    }
    if (rest) *rest = text;
    return true;
}
