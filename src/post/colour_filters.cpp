#include "post/colour_filters.h"

#include <cstring>
#include <vector>

#include "core/scene.h"
#include "frontend/command_tokens.h"
#include "frontend/value_readers.h"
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
    uint8_t* image = scene.frame_image.data();
    const ShadeRecord* records = scene.pixel_records.data();
    for_each_row([&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; i += 3) {
            if (records[i / 3].tag == keep) continue;
            for (size_t c = i; c < i + 3; ++c) image[c] = static_cast<uint8_t>(image[c] * 0.25f);
        }
    });
}

void hilight_destroy(void* state) { delete static_cast<int32_t*>(state); }

void greyscale_apply(void*) {
    uint8_t* image = scene.frame_image.data();
    for_each_row([&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; i += 3) {
            float sum = static_cast<float>(image[i]) + static_cast<float>(image[i + 1]) + static_cast<float>(image[i + 2]);
            uint8_t g = clamp_byte(sum * 0.33333334f);
            image[i] = image[i + 1] = image[i + 2] = g;
        }
    });
}

void invert_apply(void*) {
    uint8_t* image = scene.frame_image.data();
    for_each_row([&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i) image[i] = static_cast<uint8_t>(255 - image[i]);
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
    uint8_t* previous = blend.previous.data();
    for_each_row([&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i) {
            uint8_t c = image[i];
            image[i] = clamp_byte(c * 0.6f + previous[i] * 0.4f);
            previous[i] = c;
        }
    });
}

void blend_destroy(void* state) { delete static_cast<Blend*>(state); }

}  // namespace

PostShader hilight_shader{"hilight", "options:\n   hilight <int objnum>\n", hilight_create, hilight_apply, hilight_destroy};
PostShader greyscale_shader{"greyscale", "greyscale has no options\n", no_state, greyscale_apply, no_destroy};
PostShader invert_shader{"invert", "invert has no options\n", no_state, invert_apply, no_destroy};
PostShader blend_shader{"blend", "options:\n   blend\n", blend_create, blend_apply, blend_destroy};
