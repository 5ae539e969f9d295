#pragma once
// Encoding a frame as a PNG file (8-bit RGB), for pictures meant to be shared or viewed.
#include <cstdint>

struct FileBytes;

// pixels: rows x columns RGB bytes, rows from the top, as the bytes of a PNG file. False
// with the reason logged under path ("Error writing PATH: ...") when it cannot be made.
bool encode_png(int rows, int columns, const char* path, const uint8_t* pixels, FileBytes& file);
