/*
 * Draws text by writing white pixels straight into the surface's rows, with draw_text spacing the
 * characters and draw_glyph clipping each one.
 */
#include "frontend/sdl/text_draw.h"

#include "core/debug_log.h"
#include "frontend/sdl/font.h"
#include "frontend/sdl/surface_pixels.h"

void draw_glyph(char c, SDL_Surface* surface, int x, int y) {
    debug_log(1, "Drawing glyph\n");
    const uint8_t* glyph = glyph_for(c);
    uint32_t white = SDL_MapRGB(surface->format, 255, 255, 255);
    for (int r = 0; r < kGlyphHeight; ++r) {
        int py = y + r;
        // Clipping goes row by row: at y = -3 the glyph's rows 0 to 2 are skipped and rows 3 to 8
        // land on 0 to 5.
        if (py < 0 || py >= surface->h) continue;
        uint32_t* row = surface_row(surface, py);
        for (int col = 0; col < kGlyphWidth; ++col) {
            int px = x + col;
            if (glyph[r * kGlyphWidth + col] && px >= 0 && px < surface->w) row[px] = white;
        }
    }
}

void draw_text(SDL_Surface* surface, const char* text, int x, int y) {
    for (int i = 0; text[i]; ++i) {
        int gx = x + kGlyphWidth * i;
        if (gx >= surface->w) break;  // the rest would be clipped whole
        draw_glyph(text[i], surface, gx, y);
    }
}
