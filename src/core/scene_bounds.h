#pragma once
// The scene bounds that placements and steps are derived from.
#include "core/vec3.h"

struct Scene;

// The scene's bounds as the accelerator was last built, or the box from (-1, -1, -1) to
// (1, 1, 1) when the scene has no bounded object (empty, or planes only), so that derived
// positions stay finite.
void scene_bounds(const Scene& s, Vec3& lo, Vec3& hi);

// Length of the diagonal of scene_bounds.
float scene_diagonal(const Scene& s);
