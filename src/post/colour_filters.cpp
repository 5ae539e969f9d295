#include "post/colour_filters.h"

#include <cstring>
#include <vector>

#include "core/command_tokens.h"
#include "core/scene.h"
#include "core/value_readers.h"
#include "post/frame_pixels.h"

namespace {

int no_state(void** state, char*) {
    *state = nullptr;
    return 1;
}

void no_destroy(void*) {}

// hilight: the tag to keep.
int hilight_create(void** state, char* options) {
    char* rest = nullptr;
    char* token = options ? cut_token(options, kKeyDelims, &rest) : nullptr;
    int32_t tag = 0;
    if (!token || !read_int(token, tag)) return 0;
    *state = new int32_t(tag);
    return 1;
}

void hilight_apply(void* state) {
    const int32_t keep = *static_cast<int32_t*>(state);
    uint8_t* const image = scene.frame_image.data();
    const ShadeRecord* const records = scene.pixel_records.data();
    for_each_row([=](size_t at, size_t n) {
        for (size_t p = at / 3; p < (at + n) / 3; ++p) {
            if (records[p].tag == keep) continue;
            // v x 0.25 truncated, for a byte v.
            for (size_t c = p * 3; c < p * 3 + 3; ++c) image[c] = static_cast<uint8_t>(image[c] >> 2);
        }
    });
}

void hilight_destroy(void* state) { delete static_cast<int32_t*>(state); }

void greyscale_apply(void*) {
    uint8_t* const image = scene.frame_image.data();
    for_each_row([=](size_t at, size_t n) {
        uint8_t* row = image + at;
        const int pixels = static_cast<int>(n / 3);
        // (r + g + b) x 0.33333334 in floats, truncated, is (r + g + b) / 3 for every sum of
        // three bytes: the integer form vectorises.
#pragma omp simd
        for (int p = 0; p < pixels; ++p) {
            const unsigned sum = unsigned{row[p * 3]} + row[p * 3 + 1] + row[p * 3 + 2];
            const uint8_t g = static_cast<uint8_t>(sum / 3);
            row[p * 3] = row[p * 3 + 1] = row[p * 3 + 2] = g;
        }
    });
}

void invert_apply(void*) {
    uint8_t* const image = scene.frame_image.data();
    for_each_row([=](size_t at, size_t n) {
        uint8_t* row = image + at;
#pragma omp simd
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
    });
}

struct Blend {
    FrameKey key;
    std::vector<uint8_t> previous;  // last frame's colours before blending
};

int blend_create(void** state, char*) {
    *state = new Blend();
    return 1;
}

void blend_apply(void* state) {
    auto& blend = *static_cast<Blend*>(state);
    uint8_t* image = scene.frame_image.data();
    if (blend.key.stale()) {
        blend.previous.assign(image, image + frame_bytes());
        return;
    }
    uint8_t* const previous = blend.previous.data();
    for_each_row([=](size_t at, size_t n) {
        uint8_t* row = image + at;
        uint8_t* memory = previous + at;
        // c x 0.6 + q x 0.4 in floats, truncated, is (3c + 2q) / 5 for every pair of bytes:
        // the integer form vectorises.
#pragma omp simd
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = row[i];
            row[i] = static_cast<uint8_t>((3u * c + 2u * memory[i]) / 5u);
            memory[i] = c;
        }
    });
}

void blend_destroy(void* state) { delete static_cast<Blend*>(state); }

}  // namespace

PostShader hilight_shader{"hilight", "options:\n   hilight <int objnum>\n", hilight_create, hilight_apply, hilight_destroy};
PostShader greyscale_shader{"greyscale", "greyscale has no options\n", no_state, greyscale_apply, no_destroy};
PostShader invert_shader{"invert", "invert has no options\n", no_state, invert_apply, no_destroy};
PostShader blend_shader{"blend", "options:\n   blend\n", blend_create, blend_apply, blend_destroy};
