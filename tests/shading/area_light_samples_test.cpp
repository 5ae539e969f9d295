#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "core/random.h"
#include "geometry/light.h"
#include "geometry/sphere.h"
#include "shading/lighting.h"
#include "shading/trace.h"
#include "shading_fixture.h"

namespace {

using ShadingAreaLightSamples = ShadingScene;

// Area lights test their samples several rays at a time: the fraction must still be that
// of the samples drawn one by one and tested one by one, the sampling must end at a check
// count, and no sample past it may be drawn (the random stream goes on from there).
TEST_F(ShadingAreaLightSamples, PacketsCountAndDrawAsSingleSamples) {
    reset_scene();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 30; ++i) {  // blockers between the floor and the lights
        auto* ball = new Sphere();
        ball->pos = {3 * u(rng), 5 + 2 * u(rng), 3 * u(rng)};
        ball->radius = 0.3f + 0.2f * u(rng);
        ball->update();
        add_primitive(ball);
    }
    finish_scene();

    PrimitiveBase* sphere_light = make_light(kSphereLight);
    sphere_light->pos = {0, 10, 0};
    sphere_light->radius = 2;
    PrimitiveBase* disc_light = make_light(kDiscLight);
    disc_light->pos = {0, 10, 0};
    disc_light->normal = {0, -1, 0};
    disc_light->radius = 2;
    ASSERT_TRUE(add_light(scene, sphere_light));
    ASSERT_TRUE(add_light(scene, disc_light));

    // The samples of each light as its description draws them.
    const std::function<Vec3()> draw[] = {
        [&] {
            const float r = sphere_light->radius;
            Vec3 s = sphere_light->pos;
            s.x += static_cast<float>(rand15()) * kInvRandMax * 2 * r - r;
            s.y += static_cast<float>(rand15()) * kInvRandMax * 2 * r - r;
            s.z += static_cast<float>(rand15()) * kInvRandMax * 2 * r - r;
            return s;
        },
        [&] {
            Vec3 w;
            do {
                w = {static_cast<float>(rand15()) * 2 * kInvRandMax - 1, static_cast<float>(rand15()) * 2 * kInvRandMax - 1,
                     static_cast<float>(rand15()) * 2 * kInvRandMax - 1};
            } while (dot(w, w) > 1);
            return disc_light->pos + normalized(cross(w, disc_light->normal)) * disc_light->radius;
        },
    };
    const int check_every[] = {100, 30};
    int partly_lit = 0;
    for (int light = 0; light < 2; ++light) {
        for (int i = 0; i < 60; ++i) {
            ShadeRecord rec;
            rec.hit_point = {4 * u(rng), 0, 4 * u(rng)};
            rec.light_index = light;
            seed_rand15(100 + i);
            float v = 1;
            int n = 0;
            shadow_factor(rec, v, n);
            const int next_random = rand15();

            // The first check at which the fraction settles (the sphere light: repeats
            // exactly; the disc light: within 0.01) ends the sampling, else 200 samples.
            seed_rand15(100 + i);
            int lit = 0, expected_n = 200;
            float previous = 1;
            for (int k = 1; k <= 200; ++k) {
                const Vec3 p = draw[light]();
                lit += !is_occluded(rec.hit_point, normalized(p - rec.hit_point), length(p - rec.hit_point));
                if (k % check_every[light] != 0) continue;
                const float now = static_cast<float>(lit) / static_cast<float>(k);
                if (now == previous || (light == 1 && std::fabs(previous - now) < 0.01f)) {
                    expected_n = k;
                    break;
                }
                previous = now;
            }
            EXPECT_EQ(n, expected_n);
            EXPECT_EQ(rand15(), next_random) << "light " << light << " point " << i;
            EXPECT_EQ(v, static_cast<float>(lit) / static_cast<float>(n));
            partly_lit += v > 0 && v < 1;
        }
    }
    EXPECT_GT(partly_lit, 20);
}

}  // namespace
