#pragma once
// The console drawn over the picture: a dark top band with the last five log lines
// and the input line, and a half-bright bottom band with the status line.
#include <SDL.h>

inline constexpr int kTopBandRows = 78;
inline constexpr int kBottomBandRows = 16;

// Redraws the band rows from the shown frame, so drawing twice gives the same picture.
void draw_console_overlay(SDL_Surface* surface);
