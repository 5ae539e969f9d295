#include <gtest/gtest.h>

#include <cfloat>

#include <cmath>
#include <limits>

#include "core/ray.h"

TEST(VectorMath, NormalizeLeavesTinyVectorsUnchanged) {
    Vec3 zero{};
    normalize(zero);
    EXPECT_EQ(zero, (Vec3{0, 0, 0}));
    Vec3 tiny{1e-9f, 0, 0};
    normalize(tiny);
    EXPECT_EQ(tiny.x, 1e-9f);
    Vec3 small{2e-9f, 0, 0};
    normalize(small);
    EXPECT_FLOAT_EQ(small.x, 1.0f);
}

TEST(VectorMath, DotCrossDist2) {
    EXPECT_FLOAT_EQ(dist2({1, 2, 3}, {4, 6, 3}), 25.0f);
    EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    EXPECT_FLOAT_EQ(length({3, 4, 0}), 5.0f);
}

TEST(PrepareRay, AxisAlignedDirection) {
    Ray ray;
    prepare_ray(ray, {0, 0, 5});
    EXPECT_EQ(ray.dir, (Vec3{0, 0, 1}));
    // 1 / 0 held at the largest float, so that a distance of 0 to a plane stays 0.
    EXPECT_EQ(ray.inv_dir.x, FLT_MAX);
    EXPECT_EQ(ray.inv_dir.y, FLT_MAX);
    EXPECT_EQ(ray.inv_dir.z, 1.0f);
    Ray negative_zero;
    prepare_ray(negative_zero, {-0.0f, 1, 0});
    EXPECT_EQ(negative_zero.inv_dir.x, -FLT_MAX);
    EXPECT_EQ(negative_zero.sign[0], 1);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(ray.sign[a], 0);
        EXPECT_EQ(ray.nsign[a], 1);
    }
    const int8_t slab[6] = {3, 0, 4, 1, 5, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ray.slab[i], slab[i]) << i;
}

TEST(PrepareRay, NegativeComponents) {
    Ray ray;
    prepare_ray(ray, {-1, 2, -2});
    EXPECT_FLOAT_EQ(ray.dir.x, -1.0f / 3);
    EXPECT_FLOAT_EQ(ray.dir.y, 2.0f / 3);
    EXPECT_FLOAT_EQ(ray.dir.z, -2.0f / 3);
    EXPECT_EQ(ray.sign[0], 1);
    EXPECT_EQ(ray.sign[1], 0);
    EXPECT_EQ(ray.sign[2], 1);
    const int8_t slab[6] = {0, 3, 4, 1, 2, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ray.slab[i], slab[i]) << i;
}

TEST(PrepareRay, NegativeZeroPairsWithTheMaxPlane) {
    Ray ray;
    prepare_ray(ray, {-0.0f, 1, 0});
    // 1/-0 is -inf: the slabs follow that sign, as for any negative component.
    EXPECT_EQ(ray.sign[0], 1);
    EXPECT_EQ(ray.slab[0], 0);
    EXPECT_EQ(ray.slab[1], 3);
}

TEST(PrepareRay, NanComponentsTakeThePositiveOctant) {
    // A NaN's sign bit says nothing: the slabs follow "inv_dir < 0", false for NaN, so a
    // ray from broken input walks as one of the positive octant, however the NaN is signed.
    for (const float nan : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()}) {
        Ray ray;
        prepare_ray(ray, {nan, -1, 0});
        for (int a = 0; a < 3; ++a) EXPECT_EQ(ray.sign[a], a == 1 ? 1 : 0) << a;
        EXPECT_EQ(ray.slab[0], 3);
        EXPECT_EQ(ray.slab[1], 0);
    }
}
