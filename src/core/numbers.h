#pragma once
// Number words of the scene and model files: the longest leading decimal number of a
// word counts, the rest is ignored, and a word without one reads 0.
#include <cstdint>

// Optional sign, digits, optional fraction and exponent; no hex forms, no "inf" or
// "nan". Values beyond the float range read as plus or minus infinity.
float read_decimal_float(const char* word);

// Optional sign and digits ("1.9" reads 1); saturates at the int32 range. end, when
// given, is set to the first character after them.
int32_t read_decimal_int(const char* word, const char** end = nullptr);

// Truncates toward zero, clamped to the int32 range (infinities included).
int32_t truncate_to_int(float value);
