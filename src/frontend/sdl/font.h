#pragma once
// The console's built-in bitmap font: 6x9 pixel glyphs for the characters 32 to 126.
#include <cstdint>

inline constexpr int kGlyphWidth = 6;   // column 0 is the gap between characters
inline constexpr int kGlyphHeight = 9;  // descenders use rows 7 and 8
inline constexpr int kGlyphPixels = kGlyphWidth * kGlyphHeight;
inline constexpr int kFirstGlyph = 32;
inline constexpr int kLastGlyph = 126;
inline constexpr int kGlyphCount = kLastGlyph - kFirstGlyph + 1;

// One byte per pixel, rows top to bottom, each left to right: 1 ink, 0 background.
extern const uint8_t (&font_glyphs)[kGlyphCount][kGlyphPixels];

// The glyph that draws c: a tab draws as a space, and any other character without a
// glyph as a box, so that no lookup leaves the table.
const uint8_t* glyph_for(char c);
