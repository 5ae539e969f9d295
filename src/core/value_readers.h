#pragma once
// Readers for the typed values of console commands and post-shader options.
// Each returns whether the text read; on failure the target keeps its value unless noted.
#include <cstdint>
#include <vector>

#include "core/vec3.h"

// A weight matrix: columns x rows floats, row by row.
struct Matrix {
    int32_t count = 0;  // columns * rows
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<float> values;
};

// Larger matrices are refused instead of allocated.
inline constexpr int64_t kMaxMatrixElements = 1000000;

// A whole base-10 integer within int32, leading blanks allowed.
bool read_int(const char* text, int32_t& target);
// A whole decimal number that is finite as a 32-bit float, leading blanks allowed; read
// as the scene files read numbers. No hexadecimal forms, no inf or nan.
bool read_float(const char* text, float& target);
// Three floats separated by runs of '{', ' ', ',' and '}'. Splits text in place and
// stores each component as soon as it reads, so a bad third component keeps the first two.
bool read_vector3(char* text, Vec3& target);
// What read_matrix refused, for the words that say so.
struct MatrixFault {
    enum Kind { kNone, kShape, kTooLarge, kMissingValue, kBadValue } kind = kNone;
    int32_t value = 0;  // kMissingValue, kBadValue: which value (from 1)
};

// "columns,rows,{v,v,...}". Splits text in place. The values are allocated before the
// elements are read and stay with the record on failure. On success rest, when given,
// receives the text after the character that ended the last element; on failure fault,
// when given, says what was wrong.
bool read_matrix(char* text, Matrix& target, char** rest = nullptr, MatrixFault* fault = nullptr);
// The values a matrix text gives after its columns and rows, up to its last '}' (to its
// end when it has none), whatever the shape asks for.
int32_t count_matrix_values(const char* text);
