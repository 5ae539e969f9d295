#include "geometry/light.h"

#include <cassert>

#include "core/debug_log.h"
#include "core/scene.h"
#include "core/scene_bounds.h"

// The last slot stays null so that the list is always ended.
constexpr int kLastLightSlot = kMaxLights - 1;

PrimitiveBase* make_light(int32_t type) { return new PrimitiveBase(type); }

bool add_light(Scene& s, PrimitiveBase* light) {
    assert(light != nullptr);
    const int slot = s.light_count;
    if (slot < 0 || slot >= kLastLightSlot) {
        debug_log(5, "Warning- light %i dropped: the light list holds %i lights\n", slot, kLastLightSlot);
        delete light;
        return false;
    }
    // A light already in the slot (the default light sits in slot 0 without being
    // counted) is released rather than lost.
    if (s.lights[slot] != light) delete s.lights[slot];
    s.lights[slot] = light;
    light->objnum = slot;
    s.light_count = slot + 1;
    return true;
}

void default_light(Scene& s) {
    // The accelerator's bounds, finite even for a scene without bounded objects.
    Vec3 lo, hi;
    scene_bounds(s, lo, hi);
    PrimitiveBase* light = make_light(kPointLight);
    light->objnum = 0;
    light->pos = {hi.x * 1.2f, hi.y * 1.2f, lo.z * 1.2f * 1.8f};
    light->ambient = {255, 255, 255};
    light->specular = {500, 500, 500};
    light->diffuse = kDefaultLightDiffuse;
    delete s.lights[0];
    s.lights[0] = light;
    debug_log(4, "Light[%i], type[%i-light] - ok\n", 0, kPointLight);
}
