#pragma once
// Composite material shaders built from phong, reflection, gloss and transparency.
#include "core/shade_record.h"

// Phong, plus reflection and transparency weighted by the material.
void wave(ShadeRecord& rec, Color& out);
// Unit squares in the x-z plane around prim.pos, nearly black and white, lit and
// mirrored. Raises rec.depth by one.
void checker(ShadeRecord& rec, Color& out);
// See-through well inside prim.radius of prim.pos, lit and mirrored elsewhere.
// Lowers rec.depth by one.
void wire(ShadeRecord& rec, Color& out);
