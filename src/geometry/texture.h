#pragma once
// Texture images and the one way a surface reads a colour from them.
#include <cstdint>
#include <vector>

#include "core/vec3.h"

// An image of 8-bit RGB texels, rows from the top of the image down as image files hold
// them: texel (x, y) is rgb[3 * (y * width + x)] and the two bytes after it. Bytes rather
// than Colors: a quarter of the memory. A default Texture is empty (0 x 0).
struct Texture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes
};

// The colour at texture coordinates (u, v), each channel texel / 255 (0 to 1, a factor
// for a 0 to 255 colour). v runs up the image as in OBJ files: v = 0 is the bottom edge,
// v = 1 the top. Texel (i, j), j counted from the bottom row, has its centre at
// ((i + 0.5) / width, (j + 0.5) / height); between centres the colour is bilinear in the
// four around the point. The image repeats in both directions (u = 1.25 reads as 0.25,
// u = -0.25 as 0.75), and the texels of opposite edges blend into each other. A NaN or
// infinite coordinate reads texel (0, 0), the bottom-left one; an empty texture reads
// white, so a colour multiplied by it stays as it was.
Color sample_texture(const Texture& texture, float u, float v);
