#include "shading/shading_math.h"

#include <cassert>
#include <cmath>

namespace {

// pi/2 as a 33-bit head (so that k x head is exact for |k| < 2^20) and the rest.
constexpr double kHalfPiHead = 1.57079632673412561417e+00;
constexpr double kHalfPiTail = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// Added and taken away again, rounds a double below 2^51 to the nearest whole number.
constexpr double kRoundShift = 6755399441055744.0;  // 1.5 x 2^52

// Taylor series on |r| <= pi/4, truncated where the next term is below 2^-33.
double cos_poly(double r2) {
    return 1 + r2 * (-1.0 / 2 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800)))));
}
double sin_poly(double r, double r2) {
    return r * (1 + r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800))))));
}

}  // namespace

float ripple_cos(float x) {
    if (!(std::fabs(x) < 1e5f)) return std::cos(x);
    const double xd = x;
    const double k = (xd * kTwoOverPi + kRoundShift) - kRoundShift;
    const double r = (xd - k * kHalfPiHead) - k * kHalfPiTail;
    const double r2 = r * r;
    switch (static_cast<long>(k) & 3) {
        case 0: return static_cast<float>(cos_poly(r2));
        case 1: return static_cast<float>(-sin_poly(r, r2));
        case 2: return static_cast<float>(-cos_poly(r2));
        default: return static_cast<float>(sin_poly(r, r2));
    }
}

float specular_power(float s, float p) {
    assert(!(s < 0));
    if (!(p >= 0 && p <= 64) || p != std::floor(p)) return std::pow(s, p);
    double result = 1, square = s;
    for (unsigned e = static_cast<unsigned>(p); e; e >>= 1) {
        if (e & 1) result *= square;
        square *= square;
    }
    return static_cast<float>(result);
}
