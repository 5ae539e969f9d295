/*
 * Clips the shown frame to the surface; the extent stays 0 by 0 while no rows are held.
 */
#include "frontend/sdl/surface_pixels.h"

#include <algorithm>

#include "frontend/sdl/shown_frame.h"

FrameExtent frame_on_surface(const SDL_Surface* surface) {
    FrameExtent e;
    if (shown_frame.rows == 0) return e;
    e.cols = std::min(surface->w, shown_frame.width);
    e.rows = std::min(surface->h, shown_frame.rows);
    return e;
}
