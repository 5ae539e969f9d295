#pragma once
// Shaders for the background object: they read only the ray and the screen position.
#include "core/shade_record.h"

void back_black(ShadeRecord& rec, Color& out);
// Grey rising towards the bottom right of the picture.
void gradiant(ShadeRecord& rec, Color& out);
// The same ramp in purple.
void purple_gradiant(ShadeRecord& rec, Color& out);
// A sky over a skyline of mountains around the horizon.
void mountains(ShadeRecord& rec, Color& out);
