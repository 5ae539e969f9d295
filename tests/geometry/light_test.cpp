/*
 * Checks how a scene's light list takes, replaces and refuses lights, and who frees them. The list
 * owns its lights through raw pointers, so a TrackedLight is planted where a release is expected
 * and its flag read afterwards. The fixture frees what is left in the list after each test.
 */
#include <gtest/gtest.h>

#include "core/scene.h"
#include "geometry/light.h"
#include "geometry/stack_bvh.h"
#include "geometry/triangle.h"
#include "geometry_helpers.h"
#include "support/log_capture.h"

namespace {

// A light that reports its release.
struct TrackedLight : PrimitiveBase {
    // Refers to a local of the test body, which is gone by TearDown(), so the light has to be
    // released before the body ends.
    bool& released;
    explicit TrackedLight(bool& flag) : PrimitiveBase(kPointLight), released(flag) {}
    ~TrackedLight() override { released = true; }
};

void release_lights(Scene& s) {
    // Walks the slots rather than light_count, because a default light sits in slot 0 while the
    // count is still 0.
    for (PrimitiveBase*& light : s.lights) {
        delete light;
        light = nullptr;
    }
}

class GeometryLights : public testing::Test {
protected:
    void SetUp() override {
        saved_level = debug_level;
        debug_level = 4;
    }
    void TearDown() override {
        release_lights(local);
        debug_level = saved_level;
    }
    Scene local;  // the light functions take their scene, so the global one stays untouched
    LogCapture capture;
    int saved_level = 0;
};

TEST_F(GeometryLights, DefaultLightReplacesSlotZeroNearTheCamera) {
    ObjectList objects;
    objects.add([] {
        auto t = std::make_unique<Triangle>();
        // The box runs from (-1, -2, -3) to (4, 5, 6). The light is expected at 1.2 times the
        // upper x and y, 4.8 and 6, and in front of the lower z.
        t->set_vertices({-1, -2, -3}, {4, 5, 6}, {0, 0, 0});
        return t;
    }());
    StackBVH bvh;
    bvh.build(objects.list);
    local.bounds = {bvh.bounds_min, bvh.bounds_max};
    bool released = false;
    local.lights[0] = new TrackedLight(released);

    default_light(local);

    EXPECT_TRUE(released);
    const PrimitiveBase* light = local.lights[0];
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, kPointLight);
    EXPECT_EQ(light->objnum, 0);
    expect_vec(light->pos, {4.8f, 6, -6.48f});
    EXPECT_EQ(light->diffuse.r, 255);
    EXPECT_EQ(light->specular.g, 500);
    EXPECT_EQ(local.light_count, 0);
    EXPECT_EQ(capture.log(), "Light[0], type[4-light] - ok\n");
}

TEST_F(GeometryLights, ListHolds29LightsAndStaysEnded) {
    for (int i = 0; i < kMaxLights - 1; ++i) {
        // Alternating kinds let the check of slot 1 below show that the refused light overwrote
        // nothing there.
        PrimitiveBase* light = make_light(i % 2 ? kSpotLight : kPointLight);
        ASSERT_TRUE(add_light(local, light));
        EXPECT_EQ(light->objnum, i);
        EXPECT_EQ(local.lights[i], light);
    }
    bool released = false;
    // add_light() takes ownership even when it returns false, so the caller must not use or delete
    // a refused light.
    EXPECT_FALSE(add_light(local, new TrackedLight(released)));
    EXPECT_TRUE(released);
    EXPECT_EQ(local.lights[kMaxLights - 1], nullptr);
    EXPECT_EQ(local.light_count, kMaxLights - 1);
    EXPECT_EQ(light_list_length(local), kMaxLights - 1);
    EXPECT_EQ(local.lights[1]->type, kSpotLight);
    EXPECT_EQ(capture.status(), "Warning- light 29 dropped: the light list holds 29 lights\n");
}

TEST_F(GeometryLights, AddingOverTheDefaultLightReleasesIt) {
    bool released = false;
    // Slot 0 filled with light_count at 0 is the state default_light() leaves; the first added
    // light takes that slot.
    local.lights[0] = new TrackedLight(released);
    ASSERT_TRUE(add_light(local, make_light(kSphereLight)));
    EXPECT_TRUE(released);
    EXPECT_EQ(local.lights[0]->type, kSphereLight);
    EXPECT_EQ(local.light_count, 1);
}

}  // namespace
