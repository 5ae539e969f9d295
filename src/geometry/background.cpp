/*
 * Reports a hit at the fixed distance 999, overwriting hit.t unconditionally.
 */
#include "geometry/background.h"

bool Background::hit_always(HitRecord& hit) const {
    hit.t = 999;
    return true;
}
