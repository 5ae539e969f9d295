#pragma once
// What the window shows: its own RGB copy of the frame. The surface and the console overlay
// are drawn from the copy, so neither reads frame_image while an engine writes it.
#include <cstddef>
#include <cstdint>
#include <vector>

struct ShownFrame {
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, row by row from the top
    int width = 0;             // the frame's width
    int rows = 0;              // the frame's rows that frame_image holds
};
extern ShownFrame shown_frame;

// Copies the whole of frame_image, a finished frame (between frames).
void show_whole_frame();
// Copies the rows the engine has marked finished; the others keep what was shown before.
// For the progress hook, while other threads may be writing the rest.
void show_finished_rows();
// Drops the picture, as a new window shows none: the next copy starts from black.
void forget_shown_frame();
// Saves the picture as save_frame does, under the name it gives (never over a file): what
// the window shows while a frame is still being traced.
int save_shown_frame();

// The red, green and blue bytes at (x, y), inside the copy.
inline const uint8_t* shown_pixel(int x, int y) {
    return &shown_frame.rgb[(static_cast<size_t>(y) * shown_frame.width + x) * 3];
}
