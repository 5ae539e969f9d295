#pragma once
// Writing a frame as a PNG file (8-bit RGB), for pictures meant to be shared or viewed.
#include <cstdint>

// pixels: rows x columns RGB bytes, rows from the top. Returns 1 when the file was
// written, 0 with a message giving the reason otherwise.
int write_png(int rows, int columns, const char* path, const uint8_t* pixels);
