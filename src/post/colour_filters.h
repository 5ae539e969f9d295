#pragma once
// Per-pixel colour filters: each pixel's result depends on that pixel alone.
#include "post/post_shader.h"

// "hilight <objnum>": pixels whose record carries another tag are darkened to a quarter.
extern PostShader hilight_shader;
// Every channel becomes (r + g + b) x 0.33333334.
extern PostShader greyscale_shader;
// Every channel v becomes 255 - v.
extern PostShader invert_shader;
// Each frame shows c x 0.6 + q x 0.4, q being the previous frame's unblended colour as this
// instance kept it; its first frame (and the first after a size change) shows unchanged.
extern PostShader blend_shader;
