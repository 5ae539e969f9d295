#pragma once
// Writing 32-bit pixels into a software surface, and the part of the shown frame on it.
#include <SDL.h>

#include <cstddef>
#include <cstdint>

// Row y of the surface, addressed through the surface's own pitch.
inline uint32_t* surface_row(SDL_Surface* surface, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch);
}

// The part of the shown frame that lies on the surface: the smaller of the two sizes, so
// that a window and a frame of different sizes (between a size change and the re-opened
// window) are both left in bounds.
struct FrameExtent {
    int cols = 0;
    int rows = 0;
};
FrameExtent frame_on_surface(const SDL_Surface* surface);
