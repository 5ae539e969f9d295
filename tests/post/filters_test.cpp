// Known answers of the gather filters on small hand-filled frames.
#include <omp.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "post_fixture.h"

namespace {

using Filters = PostFrame;

TEST_F(Filters, ColourFiltersOnePixel) {
    struct Case {
        const char* shader;
        Rgb in, out;
    };
    const Case cases[] = {
        {"greyscale", {30, 60, 90}, {60, 60, 60}},    {"greyscale", {3, 0, 0}, {1, 1, 1}},
        {"greyscale", {255, 255, 255}, {255, 255, 255}}, {"invert", {0, 128, 255}, {255, 127, 0}},
        {"hilight 9", {200, 101, 3}, {50, 25, 0}},    {"hilight 0", {200, 101, 3}, {200, 101, 3}},
    };
    for (const Case& c : cases) {
        make_frame(3, 2);
        run(std::string("add_post ") + c.shader);
        fill(c.in);
        run_post_chain();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(at(x, y), c.out) << c.shader << " at " << x << "," << y;
    }
}

// A 5 x 5 frame, black but for one white pixel at (px, py), through one filter.
struct SpotCase {
    const char* shader;
    int px, py;
    const char* rows;
};

TEST_F(Filters, ConvolveBlurAndBloomAreCentredAndClampAtTheEdges) {
    const SpotCase cases[] = {
        {"convolve 1,1,{1}", 2, 2, "0 0 0 0 0\n0 0 0 0 0\n0 0 255 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        {"convolve 3,3,{1,1,1,1,1,1,1,1,1}", 2, 2, "0 0 0 0 0\n0 28 28 28 0\n0 28 28 28 0\n0 28 28 28 0\n0 0 0 0 0\n"},
        // The corner pixel stands for the four window samples beyond the edge.
        {"convolve 3,3,{1,1,1,1,1,1,1,1,1}", 0, 0, "113 56 0 0 0\n56 28 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        // An even size: the centre rounds toward the top-left.
        {"convolve 2,2,{1,1,1,1}", 2, 2, "0 0 0 0 0\n0 63 63 0 0\n0 63 63 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        // Weights summing below 1 are not normalised; a negative result is black.
        {"convolve 1,1,{0.5}", 2, 2, "0 0 0 0 0\n0 0 0 0 0\n0 0 127 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        {"convolve 3,1,{1,-2,0}", 2, 2, "0 0 0 0 0\n0 0 0 0 0\n0 0 0 255 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        // No weights, whatever the other dimension (which sizes nothing): refused, not added.
        {"convolve 0,2000000000", 2, 2, "0 0 0 0 0\n0 0 0 0 0\n0 0 255 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        {"convolve 2000000000,0", 2, 2, "0 0 0 0 0\n0 0 0 0 0\n0 0 255 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        {"bloom 0,2000000000,200,1", 2, 2, "0 0 0 0 0\n0 0 0 0 0\n0 0 255 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        {"blur 0", 2, 2, "0 0 0 0 0\n0 0 0 0 0\n0 0 255 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        {"blur 1", 2, 2, "0 0 0 0 0\n0 0 42 0 0\n0 42 85 42 0\n0 0 42 0 0\n0 0 0 0 0\n"},
        {"blur 1", 0, 0, "170 42 0 0 0\n42 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
        {"bloom 3,3,{1,1,1,1,1,1,1,1,1},200,1", 2, 2,
         "0 0 0 0 0\n0 28 28 28 0\n0 28 255 28 0\n0 28 28 28 0\n0 0 0 0 0\n"},
        {"bloom 3,3,{1,1,1,1,1,1,1,1,1},255,1", 2, 2,
         "0 0 0 0 0\n0 0 0 0 0\n0 0 255 0 0\n0 0 0 0 0\n0 0 0 0 0\n"},
    };
    for (const SpotCase& c : cases) {
        make_frame(5, 5);
        run(std::string("add_post ") + c.shader);
        set(c.px, c.py, {255, 255, 255});
        run_post_chain();
        EXPECT_EQ(grey_rows(), c.rows) << c.shader << " on a white pixel at " << c.px << "," << c.py;
    }
}

TEST_F(Filters, ConvolveAndBlurExchangeTheImagesBloomRestoresThem) {
    make_frame(4, 3);
    const uint8_t* image = scene.frame_image.data();
    const uint8_t* scratch = scene.frame_scratch.data();
    run("add_post convolve 1,1,{1}");
    run_post_chain();
    EXPECT_EQ(scene.frame_image.data(), scratch);
    run_post_chain();
    EXPECT_EQ(scene.frame_image.data(), image);
    run("remove_post 0");
    run("add_post bloom 1,1,{1},0,1");
    run_post_chain();
    EXPECT_EQ(scene.frame_image.data(), image);
    EXPECT_EQ(scene.frame_scratch.data(), scratch);
}

TEST_F(Filters, BlurLargerThanTheFrameKeepsAFlatFrameFlat) {
    for (const char* size : {"7", "2000000000"}) {
        make_frame(4, 3);
        run(std::string("add_post blur ") + size);
        fill({100, 100, 100});
        run_post_chain();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_NEAR(at(x, y)[1], 100, 1) << "blur " << size;
    }
}

TEST_F(Filters, BlendHoldsAStillFrameAndStartsFromItsFirstFrame) {
    make_frame(5, 1);
    run("add_post blend");
    const Rgb still[] = {{0, 0, 0}, {100, 100, 100}, {200, 200, 200}, {250, 250, 250}, {255, 255, 255}};
    for (int frame = 0; frame < 8; ++frame) {
        for (int x = 0; x < 5; ++x) set(x, 0, still[x]);  // the engine renders the same picture
        run_post_chain();
        for (int x = 0; x < 5; ++x) {
            if (frame == 0) {
                EXPECT_EQ(at(x, 0), still[x]);
            }
            EXPECT_NEAR(at(x, 0)[0], still[x][0], 1) << "frame " << frame;
        }
    }
    // A moving picture: the previous frame's colour weighs 0.4.
    set(0, 0, {0, 0, 0});
    run_post_chain();
    set(0, 0, {200, 200, 200});
    run_post_chain();
    EXPECT_EQ(at(0, 0)[0], 120);
}

// greyscale, blend and hilight compute in integers (in vector blocks where the CPU can, 32
// then 16 pixels or bytes, the rest of a row one by one); every input must give what the
// float formulas give.
TEST_F(Filters, GreyscaleBlendAndHilightEqualTheirFloatFormulasForEveryInput) {
    make_frame(766, 1);  // every sum of three bytes; 23 blocks of 32 pixels, one of 16, 14 pixels
    run("add_post greyscale");
    for (int sum = 0; sum <= 765; ++sum) {
        const int r = std::min(sum, 255), g = std::min(sum - r, 255);
        set(sum, 0, {r, g, sum - r - g});
    }
    run_post_chain();
    for (int sum = 0; sum <= 765; ++sum)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(at(sum, 0)[c], static_cast<int>(static_cast<float>(sum) * 0.33333334f)) << sum << " channel " << c;

    // Every pair of a previous byte q (x % 256) and a new one c (y); rows of 786 bytes:
    // 24 blocks of 32, one of 16, 2 bytes.
    make_frame(262, 256);
    run("add_post blend");
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 262; ++x) set(x, y, {x % 256, x % 256, x % 256});
    run_post_chain();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 262; ++x) set(x, y, {y, y, y});
    run_post_chain();
    for (int c = 0; c < 256; ++c)
        for (int x = 0; x < 262; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(at(x, c)[ch], static_cast<int>(std::min(c * 0.6f + x % 256 * 0.4f, 255.0f)))
                    << c << " " << x % 256 << " channel " << ch;

    make_frame(263, 3);  // every byte in every channel; rows end off the 16-pixel blocks
    run("add_post hilight 1");
    const int32_t tags[] = {1, 0, UNTRACED, -1, 1, 2, 1 << 16 | 1};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 263; ++x) {
            set(x, y, {x % 256, (x + 85 * y) % 256, 255 - x % 256});
            scene.pixel_records.tags[static_cast<size_t>(y) * 263 + x] = tags[(x * 3 + y) % 7];
        }
    run_post_chain();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 263; ++x) {
            const bool kept = tags[(x * 3 + y) % 7] == 1;
            const int in[3] = {x % 256, (x + 85 * y) % 256, 255 - x % 256};
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(at(x, y)[c], kept ? in[c] : static_cast<int>(in[c] * 0.25f)) << x << "," << y << " " << c;
        }
}

TEST_F(Filters, AFrameWithoutRowsIsLeftAlone) {
    make_frame(49, 0);
    for (const char* line : {"add_post blur 1", "add_post convolve 3,3,{1,1,1,1,1,1,1,1,1}", "add_post reproj_blur",
                             "add_post blend", "add_post bloom 1,1,{1},0,1"})
        run(line);
    run_post_chain();
    run_post_chain();
    EXPECT_TRUE(scene.frame_image.empty());
}

// Every gather filter gives the same bytes on one thread as on several.
TEST_F(Filters, ThreadCountDoesNotChangeAByte) {
    const char* chains[] = {"convolve 3,3,{0.3,-1,2,0.7,5,0.1,-0.2,1,0.9}", "convolve 4,2,{1,2,3,4,5,6,7,8}", "blur 3",
                            "bloom 5,5,{1,2,1,2,1,2,1,2,1,2,1,2,9,2,1,2,1,2,1,2,1,2,1,2,1},120,0.7", "greyscale",
                            "invert", "hilight 1", "blend"};
    const int all_threads = omp_get_max_threads();
    std::mt19937 rng(12);
    std::vector<uint8_t> picture(97 * 61 * 3);  // large enough for several threads
    for (uint8_t& b : picture) b = static_cast<uint8_t>(rng());
    for (const char* chain : chains) {
        std::vector<uint8_t> results[2];
        for (int t = 0; t < 2; ++t) {
            make_frame(97, 61);
            for (size_t i = 0; i < scene.pixel_records.size(); ++i) scene.pixel_records.tags[i] = static_cast<int>(i % 3);
            omp_set_num_threads(t == 0 ? 1 : std::max(all_threads, 4));
            run(std::string("add_post ") + chain);
            for (int frame = 0; frame < 2; ++frame) {
                scene.frame_image = picture;
                if (frame == 1) std::reverse(scene.frame_image.begin(), scene.frame_image.end());
                run_post_chain();
            }
            results[t] = scene.frame_image;
        }
        omp_set_num_threads(all_threads);
        EXPECT_EQ(results[0], results[1]) << chain;
    }
}

}  // namespace
