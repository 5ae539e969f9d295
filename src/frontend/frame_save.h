#pragma once
// Saving frames as 24-bit BMP or PNG files. A file is written whole or not at all
// (frontend/file_replace.h): a failed save leaves what was there. Errors are logged at
// level 4 with the file's name and the system's reason.
#include <cstdint>

struct Scene;

// Saves the frame under make_output_name's name, or, when a file has that name, under the
// first free of NAME-2.bmp, NAME-3.bmp, ...: never over a file. s.outname is the name
// written.
int save_frame(Scene& s);
// "SCENE_MSs.bmp" into s.outname: the scene's name and the last frame's milliseconds.
void make_output_name(Scene& s);
// Whether the path ends in .png or .bmp, in any letter case.
bool has_picture_extension(const char* path);
// As write_picture, as a BMP whatever the path's ending.
int write_bmp(int rows, int columns, const char* path, const uint8_t* pixels);
// The scene's frame_image at its frame size, as write_picture writes it. 0 when the frame
// buffer does not hold a frame of that size (during a load, for instance) or the file was
// not written.
int write_frame(const Scene& s, const char* path);
// rows x columns RGB pixels, row by row from the top, as PNG when the path ends in .png
// (any case), as BMP otherwise, replacing a file of that name; logs "saved PATH".
int write_picture(int rows, int columns, const char* path, const uint8_t* pixels);
// As write_picture, but never over a file: under name when it is free, else under the
// first free numbered name (NAME-2.EXT, NAME-3.EXT, ...), which name (kPathSize
// characters) then holds.
int write_new_picture(int rows, int columns, char* name, const uint8_t* pixels);
