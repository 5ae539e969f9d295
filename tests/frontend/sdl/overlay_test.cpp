// The console overlay drawn over a known frame: bands, text positions, clipping.
#include <cstring>
#include <string>
#include <vector>

#include "core/scene.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/console_overlay.h"
#include "frontend/sdl/font.h"
#include "frontend/sdl/text_draw.h"
#include "frontend/sdl/window.h"
#include "frontend/sdl/window_fixture.h"

namespace {

// Three different channel values, so swapped colours show up. They scale to whole numbers by the
// factors used below: 0.25 gives 50, 25, 10.
constexpr Rgb kFrame{200, 100, 40};
constexpr Rgb kWhite{255, 255, 255};

class OverlayTest : public WindowTest {
protected:
    void SetUp() override {
        open_scene(64, 120);  // tall enough for both bands and the rows between
        fill_frame(kFrame);
        console_visible = true;
    }
};

// What the overlay leaves at row y where no text is drawn.
Rgb band_colour(int y, int height) {
    // The casts cut off fractions, so a new frame colour should scale without any or must match
    // the overlay's own rounding.
    auto scaled = [](float f) {
        return Rgb{uint8_t(kFrame.r * f), uint8_t(kFrame.g * f), uint8_t(kFrame.b * f)};
    };
    // Tested first, so the bottom band decides on a surface short enough for the two bands to
    // overlap.
    if (y >= height - kBottomBandRows) return scaled(0.5f);
    if (y <= 65) return scaled(0.4f);
    if (y <= 75) return scaled(0.25f);
    if (y == 76) return scaled(0.5f);
    if (y == 77) return scaled(0.8f);
    return kFrame;
}

// The glyph of c is drawn at (x, y): ink white, the rest of its cell the band colour.
void expect_glyph_at(char c, int x, int y) {
    // The cell must lie wholly on the surface, because the loop below reads back every pixel of
    // it.
    ASSERT_TRUE(x >= 0 && y >= 0 && x + kGlyphWidth <= video_surface->w && y + kGlyphHeight <= video_surface->h);
    const uint8_t* glyph = glyph_for(c);
    // Counted and reported once, so a misplaced glyph gives one message and not one for each wrong
    // pixel.
    int mismatches = 0;
    for (int r = 0; r < kGlyphHeight; ++r)
        for (int col = 0; col < kGlyphWidth; ++col) {
            // The band colour is looked up for each row, since a cell can cross a band edge: text
            // at y = 65 has its first row in the 0.4 band and the rest in the 0.25 band.
            Rgb want = glyph[r * kGlyphWidth + col] ? kWhite : band_colour(y + r, video_surface->h);
            if (!(surface_rgb(video_surface, x + col, y + r) == want)) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0) << "glyph '" << c << "' at (" << x << ", " << y << ")";
}

// The range excludes the row "to", so (0, 52) covers rows 0 to 51.
int white_pixels_in_rows(int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < video_surface->w; ++x) n += surface_rgb(video_surface, x, y) == kWhite;
    return n;
}

TEST_F(OverlayTest, BandsScaleTheFrameAndLeaveTheMiddleAlone) {
    present_frame(video_surface);
    int h = video_surface->h;
    // The prompt covers columns 0 to 5, so the sampled columns start clear of it.
    for (int y = 0; y < h; ++y)
        for (int x : {10, 33, video_surface->w - 1})
            ASSERT_EQ(surface_rgb(video_surface, x, y), band_colour(y, h)) << "at (" << x << ", " << y << ")";
}

TEST_F(OverlayTest, TextSitsAtItsPlaces) {
    for (const char* line : {"E", "D", "C", "B", "A"}) console_add_line(line);  // A newest
    std::strcpy(input_history[0], "j?");
    std::strcpy(status_line, "S\tS\nhidden");
    present_frame(video_surface);

    const char newest_last[] = "EDCBA";
    // Rows are 13 pixels apart with the newest at the bottom: "E" is at y = 0 and "A" at 13 * 4 =
    // 52.
    for (int i = 0; i < 5; ++i) expect_glyph_at(newest_last[i], 0, 13 * i);
    // The prompt sits two rows lower than the typed text, which starts one glyph width to its
    // right.
    expect_glyph_at('>', 0, 67);
    expect_glyph_at('j', 6, 65);
    expect_glyph_at('?', 12, 65);
    expect_glyph_at('S', 0, 120 - 14);
    expect_glyph_at(' ', 6, 120 - 14);  // the tab
    expect_glyph_at('S', 12, 120 - 14);
    expect_glyph_at(' ', 18, 120 - 14);  // nothing after the line break
}

TEST_F(OverlayTest, ScrollingPastTheStoredLinesShowsEmptyRows) {
    for (int i = 0; i < 30; ++i) console_add_line(i == 0 ? "A" : "B");  // "A" ends as entry 29
    // The bottom row shows entry 29, the last one stored. The four rows above would be entries 30
    // to 33, which do not exist and must stay empty.
    console_scroll = 29;
    present_frame(video_surface);
    EXPECT_EQ(white_pixels_in_rows(0, 52), 0);
    expect_glyph_at('A', 0, 52);
}

TEST_F(OverlayTest, CharactersWithoutAGlyphDrawAsABox) {
    // Byte 0xe9 is negative where char is signed, so it also checks that such a character is not
    // used as an index below the font table.
    console_add_line("\x01\x7f\xe9");
    present_frame(video_surface);
    for (int i = 0; i < 3; ++i) expect_glyph_at('\x01', 6 * i, 52);
    // If the box were blank like a space, the matches above would also pass with nothing drawn.
    EXPECT_NE(std::memcmp(glyph_for('\x01'), glyph_for(' '), kGlyphPixels), 0);
}

// A surface inside a larger buffer, with padding after each row and guard bytes
// around it, to catch any write outside the surface.
struct GuardedSurface {
    static constexpr int kGuard = 256;
    static constexpr uint8_t kMark = 0xA5;
    std::vector<uint8_t> memory;
    SDL_Surface* surface = nullptr;
    int pitch = 0;

    // memory is declared before pitch and so is initialised first, which is why its size spells
    // out w * 4 + 12. For 3 x 100 that is 512 guard bytes and 100 rows of 24.
    GuardedSurface(int w, int h) : memory(kGuard * 2 + static_cast<size_t>(h) * (w * 4 + 12), kMark), pitch(w * 4 + 12) {
        surface = SDL_CreateRGBSurfaceFrom(memory.data() + kGuard, w, h, 32, pitch, 0xFF0000, 0xFF00, 0xFF, 0);
        // Clears the pixel bytes alone; the 12 bytes after each row keep the mark, so a write just
        // past the right edge is noticed.
        for (int y = 0; y < h; ++y) std::memset(memory.data() + kGuard + y * pitch, 0, w * 4);
    }
    // SDL does not own pixels passed in from outside, so this frees the surface alone and the
    // vector releases the memory afterwards.
    ~GuardedSurface() { SDL_FreeSurface(surface); }

    // Bytes outside the pixel rows that were changed.
    int touched_outside() const {
        int n = 0;
        for (size_t i = 0; i < memory.size(); ++i) {
            // Wraps to a huge value for bytes in the leading guard. The i >= kGuard test comes
            // first below, so that value is never used.
            size_t rel = i - kGuard;
            bool inside = i >= kGuard && rel < static_cast<size_t>(surface->h) * pitch &&
                          static_cast<int>(rel % pitch) < surface->w * 4;
            if (!inside && memory[i] != kMark) ++n;
        }
        return n;
    }
};

TEST_F(OverlayTest, SmallAndMismatchedSurfacesAreNeverWrittenOutside) {
    struct Case {
        int frame_w, frame_h, surface_w, surface_h;
    };
    // Covers surfaces too short for the bands, narrower than one glyph, and larger or smaller than
    // the frame shown on them.
    const Case cases[] = {
        {40, 10, 40, 10}, {40, 1, 40, 1}, {3, 100, 3, 100}, {100, 77, 100, 77}, {1, 1, 1, 1},
        {64, 48, 80, 60}, {64, 48, 20, 15}, {64, 48, 64, 5},
    };
    std::string long_line(499, 'W');
    for (const Case& c : cases) {
        open_scene(c.frame_w, c.frame_h);
        fill_frame(kFrame);
        console_visible = true;
        for (int i = 0; i < 30; ++i) console_add_line(long_line.c_str());
        std::strcpy(input_history[0], long_line.c_str());
        std::strcpy(status_line, long_line.c_str());
        // The five rows ask for entries 27 to 31, so stored lines and rows past the end are drawn
        // in the same frame.
        console_scroll = 27;
        GuardedSurface guarded(c.surface_w, c.surface_h);
        present_frame(guarded.surface);
        EXPECT_EQ(guarded.touched_outside(), 0)
            << c.frame_w << "x" << c.frame_h << " on " << c.surface_w << "x" << c.surface_h;
        present_frame(video_surface);
    }
}

TEST_F(OverlayTest, ATextRunsOffTheRightEdgeClipped) {
    console_visible = false;
    // A black frame without the console leaves the two draw calls below as the sole source of
    // white pixels.
    fill_frame({});
    present_frame(video_surface);
    std::string wide(40, 'M');  // 240 pixels on a 64-pixel window
    // Four columns of the first M fit, 60 to 63. Its column 0 is the gap, so the left stem is at x
    // = 61.
    draw_text(video_surface, wide.c_str(), 60, 30);
    // Starts above and to the left of the window: the pixel that lands on (0, 0) is column 3, row
    // 2 of the glyph.
    draw_glyph('M', video_surface, -3, -2);
    EXPECT_EQ(surface_rgb(video_surface, 61, 30), kWhite);  // the M's left stem
    EXPECT_EQ(surface_rgb(video_surface, 63, 30), Rgb{});
    EXPECT_EQ(surface_rgb(video_surface, 0, 0), kWhite);  // the M's column 3, row 2
}

}  // namespace
