#pragma once
// Lights are plain PrimitiveBase objects told apart by type; they sit in scene.lights.
#include "geometry/primitive.h"

struct Scene;

// Makes a light of the given kind code (kPointLight, kSphereLight, ...).
PrimitiveBase* make_light(int32_t type);

// Stores a light in slot light_count and counts it; a light beyond the last slot that
// keeps the list ended is not stored: it is released with a level-5 warning and false returned.
bool add_light(Scene& s, PrimitiveBase* light);

// A point light near the default camera, in slot 0, of this diffuse colour.
void default_light(Scene& s);
inline constexpr Color kDefaultLightDiffuse{255, 255, 255};
