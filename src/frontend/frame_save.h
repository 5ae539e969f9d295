#pragma once
// Saving the current frame as a 24-bit BMP named after the scene and the last frame time.
#include <cstdint>

struct Scene;

int save_frame(Scene& s);
void make_output_name(Scene& s);
int write_bmp(int rows, int columns, const char* path, const uint8_t* pixels);
// write_bmp of the scene's frame_image at its frame size; 0 when the frame buffer does not
// hold a frame of that size (during a load, for instance) or the file was not written.
int write_frame(const Scene& s, const char* path);
