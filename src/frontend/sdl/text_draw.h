#pragma once
// Console text in the built-in font, white on the picture, clipped to the surface.
#include <SDL.h>

// One character with its top-left corner at (x, y); background pixels are left as they are.
void draw_glyph(char c, SDL_Surface* surface, int x, int y);

// The i-th character at (x + 6 i, y); no wrapping.
void draw_text(SDL_Surface* surface, const char* text, int x, int y);
