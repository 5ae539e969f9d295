// The bitmap font: the six glyphs whose shapes are fixed, the gap column, and that every
// printable character is told apart from every other.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/sdl/font.h"

namespace {

// Turns a glyph into text, rows joined by " / ", so a failed comparison prints a readable picture.
// Pixels are stored row by row: with rows of six, row 2, column 3 is g[15].
std::string art(char c) {
    std::string s;
    const uint8_t* g = glyph_for(c);
    for (int r = 0; r < kGlyphHeight; ++r) {
        if (r) s += " / ";
        for (int col = 0; col < kGlyphWidth; ++col) s += g[r * kGlyphWidth + col] ? '#' : '.';
    }
    return s;
}

TEST(FontTest, FixedGlyphsAreAsDrawn) {
    struct Case {
        char c;
        const char* rows;
    };
    const Case cases[] = {
        {'A', "...#.. / ..#.#. / .#...# / .#...# / .##### / .#...# / .#...# / .#...# / .#...#"},
        {'>', "...... / ...... / ...... / .##... / ...##. / .....# / ...##. / .##... / ......"},
        {'?', "...... / ..##.. / .#..#. / ....#. / ...#.. / ..#... / ..#... / ...... / ..#..."},
        {'_', "...... / ...... / ...... / ...... / ...... / ...... / ...... / ...... / .#####"},
        {'j', "...... / ...... / ....#. / ...... / ....#. / ....#. / ....#. / ..#.#. / ...#.."},
        {'S', ".##### / #..... / #..... / #..... / .####. / .....# / .....# / .....# / #####."},
    };
    for (const Case& c : cases) EXPECT_EQ(art(c.c), c.rows) << c.c;
}

TEST(FontTest, PrintableGlyphsAreDistinctInkedAndKeepTheGapColumn) {
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
        // The comparison below is of addresses, so glyph_for must return the table entry itself
        // and not a copy with the same pixels.
        const uint8_t* g = font_glyphs[c - kFirstGlyph];
        EXPECT_EQ(g, glyph_for(static_cast<char>(c)));
        int ink = 0, gap_ink = 0;
        for (int r = 0; r < kGlyphHeight; ++r) {
            // Column 0 is the gap between neighbouring characters. It is summed apart from the
            // total ink, so the exception for 'S' can be checked below.
            gap_ink += g[r * kGlyphWidth];
            for (int col = 0; col < kGlyphWidth; ++col) ink += g[r * kGlyphWidth + col];
        }
        // Holds both ways: space must be blank, and a blank glyph must be space.
        EXPECT_EQ(ink == 0, c == ' ') << char(c);
        // 'S' is the one glyph that must reach into the gap column, as its fixed drawing above
        // does.
        EXPECT_EQ(gap_ink == 0, c != 'S') << char(c);
        // Comparing with the earlier characters alone covers each pair once.
        for (int d = kFirstGlyph; d < c; ++d)
            EXPECT_NE(std::memcmp(g, font_glyphs[d - kFirstGlyph], kGlyphPixels), 0) << char(c) << " looks like " << char(d);
    }
    // Again the same address: a tab uses the space's own glyph.
    EXPECT_EQ(glyph_for('\t'), glyph_for(' '));
}

}  // namespace
