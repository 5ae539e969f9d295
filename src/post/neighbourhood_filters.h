#pragma once
// Filters that read a neighbourhood of each pixel. Each result is centred on its pixel;
// samples beyond the frame's edge read the nearest edge pixel, so every pixel is computed.
#include "post/post_shader.h"

// "convolve <matrix>": weights A columns x B rows, normalised by 1 / sum when the sum is
// 1 or more; the window of pixel (x, y) starts at (x - (A - 1) / 2, y - (B - 1) / 2).
// Writes frame_scratch and exchanges it with frame_image.
extern PostShader convolve_shader;
// "blur <n>", n >= 0: the 2n + 1 pixels of the row and of the column through each pixel
// (the pixel itself twice), averaged. Writes frame_scratch and exchanges it with frame_image.
extern PostShader blur_shader;
// "bloom <matrix>,<threshold>,<alpha>": pixels with a channel above the threshold, convolved,
// times alpha, added to the frame. Leaves the convolved bright pass in frame_scratch.
extern PostShader bloom_shader;
