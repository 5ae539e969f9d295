#pragma once
// Saving the current frame as a 24-bit BMP named after the scene and the last frame time.
// Errors are logged at level 4 with the system's reason.
#include <cstdint>

struct Scene;

int save_frame(Scene& s);
void make_output_name(Scene& s);
int write_bmp(int rows, int columns, const char* path, const uint8_t* pixels);
// The scene's frame_image at its frame size, as PNG when the path ends in .png (any case),
// as BMP otherwise; logs "saved PATH". 0 when the frame buffer does not hold a frame of
// that size (during a load, for instance) or the file was not written.
int write_frame(const Scene& s, const char* path);
// rows x columns RGB pixels, row by row from the top, written as write_frame writes a frame.
int write_picture(int rows, int columns, const char* path, const uint8_t* pixels);
