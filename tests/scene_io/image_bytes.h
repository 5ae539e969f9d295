#pragma once
// Test support: small image files made in memory, byte for byte, from a picture held as
// a Texture (8-bit RGB, rows from the top down).
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/texture.h"

// A PNG of width x height pixels of channels 1 (grey), 3 (RGB) or 4 (RGBA), through libpng.
std::string png_file(int width, int height, int channels, const std::vector<uint8_t>& pixels);
std::string png_file(const Texture& picture);

// The signature and IHDR chunk of an 8-bit RGB PNG of any claimed size, without data.
std::string png_header(uint32_t width, uint32_t height);

// An uncompressed 24-bit BMP, rows padded to 4 bytes and stored bottom-up, as most files
// are, or top row first (its height then negative).
std::string bmp_file(const Texture& picture, bool top_down = false);

// An uncompressed 24-bit TGA with its origin at the bottom left, as most files are.
std::string tga_file(const Texture& picture);

// A baseline JPEG at the quality given (stb_image_write; 4:4:4 above quality 90).
std::string jpeg_file(const Texture& picture, int quality);
