/*
 * Bounds the copy between frame and surface: a 640x480 surface, an 800x600 frame and 400 stored
 * rows give 640x400.
 */
#include "frontend/sdl/surface_pixels.h"

#include <algorithm>

FrameExtent frame_on_surface(const SDL_Surface* surface) {
    FrameExtent e;
    // Also keeps the division below from dividing by zero.
    if (scene.width <= 0 || scene.height <= 0) return e;
    size_t stored_rows = scene.frame_image.size() / (static_cast<size_t>(scene.width) * 3);
    e.cols = std::min(surface->w, scene.width);
    e.rows = static_cast<int>(std::min<size_t>(std::min(surface->h, scene.height), stored_rows));
    if (e.rows == 0) e.cols = 0;
    return e;
}
