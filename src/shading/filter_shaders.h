#pragma once
// Ray filters: each traces a bent child ray into the scene and passes on what it meets
// (a record without normal takes the unit normal first).
#include "core/shade_record.h"

// Passes the ray straight on, then turns the colour grey.
void bwfilter(ShadeRecord& rec, Color& out);
// Restarts the ray at the point held in prim.ambient, aimed at the camera's lookat.
void portalfilter(ShadeRecord& rec, Color& out);
// Bends the ray by the hit point's offset from the screen position.
void lensfilter(ShadeRecord& rec, Color& out);
// Bends the ray by the hit point's offset from prim.pos.
void sinfilter(ShadeRecord& rec, Color& out);
