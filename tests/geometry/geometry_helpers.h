#pragma once
// Test support for the geometry tests: rays, ray tables, and an owning list of objects.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/ray.h"
#include "geometry/primitive.h"
#include "geometry/simd_lanes.h"

// Runs check with the walks in four SSE lanes, then, where the processor has AVX2, in
// eight AVX lanes.
template <typename Check>
void at_every_width(const Check& check) {
    const bool saved = avx_lanes;
    for (bool avx : {false, true}) {
        if (avx && !(ORVEX_AVX_WALK && __builtin_cpu_supports("avx2"))) continue;
        SCOPED_TRACE(avx ? "eight AVX lanes" : "four SSE lanes");
        avx_lanes = avx;
        check();
    }
    avx_lanes = saved;
}

inline Ray make_ray(Vec3 origin, Vec3 direction) {
    Ray ray;
    ray.origin = origin;
    prepare_ray(ray, direction);
    return ray;
}

inline constexpr float kMiss = -1;

// One row of a ray table: a miss must leave the limit as it was.
struct RayCase {
    const char* what;
    Vec3 origin;
    Vec3 dir;
    float expected;  // kMiss, or the distance hit
    float limit = kEmptyBoxLimit;
};

inline void expect_rays(const PrimitiveBase& object, std::initializer_list<RayCase> cases) {
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        HitRecord hit;
        hit.t = c.limit;
        const bool got = object.intersect(make_ray(c.origin, c.dir), hit);
        if (c.expected == kMiss) {
            EXPECT_FALSE(got);
            EXPECT_EQ(hit.t, c.limit);
        } else {
            EXPECT_TRUE(got);
            EXPECT_NEAR(hit.t, c.expected, 1e-4f * (1 + c.expected));
        }
        EXPECT_EQ(hit.prim, nullptr);  // left to the caller
    }
}

inline void expect_vec(Vec3 v, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Objects made by a test, with the plain list an accelerator is built over.
struct ObjectList {
    std::vector<std::unique_ptr<PrimitiveBase>> owned;
    std::vector<PrimitiveBase*> list;

    template <typename T>
    T& add(std::unique_ptr<T> object) {
        T& ref = *object;
        list.push_back(object.get());
        owned.push_back(std::move(object));
        return ref;
    }
};
