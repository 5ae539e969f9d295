#pragma once
// The two library functions every lit pixel calls, in faster forms of the same accuracy
// (within an ulp of the exact value, as the library's are).

// cos(x). For |x| below 1e5 the argument is reduced by multiples of pi/2 in double
// (Cody-Waite with a two-part pi/2: exact for those multiples) and evaluated by short
// polynomials, where the library takes its slow path beyond 120; the rest, and NaN and the
// infinities, go to the library.
float ripple_cos(float x);

// s to the power p for s >= 0: whole powers 0 to 64 (the usual specular exponents) by
// squaring in double, the others by the library's pow.
float specular_power(float s, float p);
