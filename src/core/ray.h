#pragma once
// A ray prepared for the slab box test and the primitive tests.
#include <cstdint>

#include "core/vec3.h"

struct Ray {
    // Indices into a box stored as six floats (min.x, min.y, min.z, max.x, max.y, max.z):
    // far x, near x, far y, near y, far z, near z.
    int8_t slab[6] = {};
    Vec3 origin;
    Vec3 dir;
    Vec3 inv_dir;
    uint8_t sign[3] = {};
    uint8_t nsign[3] = {};
};

// Sets dir (normalised), inv_dir, sign, nsign and slab; the caller sets origin.
void prepare_ray(Ray& ray, Vec3 direction);
