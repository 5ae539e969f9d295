#include "frontend/sdl/console_overlay.h"

#include <cstring>

#include "core/debug_log.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/shown_frame.h"
#include "frontend/sdl/surface_pixels.h"
#include "frontend/sdl/text_draw.h"

namespace {

constexpr int kVisibleLines = 5;
constexpr int kLinePitch = 13;
constexpr int kStatusOffset = 14;  // status text top, counted up from the bottom edge

// Dark text area, darker input strip, and a two-row lighter edge.
float top_band_factor(int row) {
    if (row <= 65) return 0.4f;
    if (row <= 75) return 0.25f;
    if (row == 76) return 0.5f;
    return 0.8f;
}

// Row y of the surface := row y of the shown frame with each channel scaled and truncated.
void shade_row(SDL_Surface* surface, const FrameExtent& frame, int y, float factor) {
    if (y < 0 || y >= frame.rows) return;
    uint32_t* row = surface_row(surface, y);
    for (int x = 0; x < frame.cols; ++x) {
        const uint8_t* p = shown_pixel(x, y);
        auto r = static_cast<uint8_t>(p[0] * factor);
        auto g = static_cast<uint8_t>(p[1] * factor);
        auto b = static_cast<uint8_t>(p[2] * factor);
        uint32_t mapped = SDL_MapRGB(surface->format, r, g, b);
        debug_log(1, "%x,%x,%x -- %x, %x\n", r, g, b, mapped, mapped);
        row[x] = mapped;
    }
}

void draw_status_line(SDL_Surface* surface) {
    if (status_line[std::strspn(status_line, "\n")] == '\0') return;
    char text[kLineSize];
    size_t n = std::strcspn(status_line, "\n");
    std::memcpy(text, status_line, n);
    text[n] = '\0';
    draw_text(surface, text, 0, surface->h - kStatusOffset);
}

}  // namespace

void draw_console_overlay(SDL_Surface* surface) {
    debug_log(1, "Drawing input\n");
    FrameExtent frame = frame_on_surface(surface);
    for (int y = 0; y < kTopBandRows; ++y) shade_row(surface, frame, y, top_band_factor(y));

    // Newest visible line at the bottom; rows past the stored lines stay empty.
    for (int i = 0; i < kVisibleLines; ++i) {
        int entry = console_scroll + kVisibleLines - 1 - i;
        if (entry < kConsoleLines) draw_text(surface, console_lines[entry], 0, i * kLinePitch);
    }
    draw_glyph('>', surface, 0, 67);
    draw_text(surface, input_history[history_index], 6, 65);

    for (int y = surface->h - kBottomBandRows; y < surface->h; ++y) shade_row(surface, frame, y, 0.5f);
    draw_status_line(surface);
}
