#pragma once
// Saving the current frame as a 24-bit BMP named after the scene and the last frame time.
#include <cstdint>

struct Scene;

int save_frame(Scene& s);
void make_output_name(Scene& s);
int write_bmp(int rows, int columns, const char* path, const uint8_t* pixels);
