#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "shading/shading_math.h"

namespace {

// Distance in ulps between a float result and the exact value, held in a double.
double ulps(float got, double exact) {
    const float near = static_cast<float>(exact);
    const float ulp = std::nextafter(std::fabs(near), std::numeric_limits<float>::infinity()) - std::fabs(near);
    return std::fabs(static_cast<double>(got) - exact) / ulp;
}

TEST(ShadingMath, RippleCosIsWithinAnUlpEverywhere) {
    double worst = 0;
    // Every quadrant, near the multiples of pi/2 (where the reduced argument is smallest),
    // around the library's 120 and the 1e5 where the fast form ends.
    for (double x = -1.2e5; x <= 1.2e5; x += 0.37117) worst = std::max(worst, ulps(ripple_cos(float(x)), std::cos(double(float(x)))));
    for (int k = -60000; k <= 60000; k += 7) {
        const float x = static_cast<float>(k * 1.5707963267948966);
        worst = std::max(worst, ulps(ripple_cos(x), std::cos(static_cast<double>(x))));
    }
    EXPECT_LE(worst, 1.0);
    EXPECT_EQ(ripple_cos(0), 1.0f);
    EXPECT_TRUE(std::isnan(ripple_cos(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(ripple_cos(std::nanf(""))));
}

TEST(ShadingMath, SpecularPowerIsWithinAnUlpOfTheExactPower) {
    double worst = 0;
    for (int p = 0; p <= 64; ++p)
        for (float s = 0; s <= 1.0f; s += 0.000731f)
            worst = std::max(worst, ulps(specular_power(s, float(p)), std::pow(double(s), p)));
    EXPECT_LE(worst, 1.0);
    // Exponents that are not whole powers up to 64 are the library's.
    for (float p : {65.0f, 0.5f, 39.9f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
        for (float s : {0.0f, 0.25f, 0.999f, 1.0f}) {
            const float want = std::pow(s, p), got = specular_power(s, p);
            EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << s << "^" << p;
        }
    EXPECT_EQ(specular_power(0, 0), 1.0f);
}

}  // namespace
