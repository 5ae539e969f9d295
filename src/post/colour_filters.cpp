#include "post/colour_filters.h"

#include <tmmintrin.h>

#include <cstring>
#include <vector>

#include "core/command_tokens.h"
#include "core/debug_log.h"
#include "core/scene.h"
#include "core/value_readers.h"
#include "post/frame_pixels.h"

namespace {

int no_state(void** state, char*) {
    *state = nullptr;
    return 1;
}

void no_destroy(void*) {}

// Vector v (0, 1, 2) of the 48 bytes of sixteen pixels, byte j holding byte (16v + j) / 3
// of per_pixel: a value a pixel spread over its three channels.
__attribute__((target("ssse3"))) inline __m128i spread_pixels(__m128i per_pixel, int v) {
    alignas(16) static constexpr int8_t kSpread[3][16] = {
        {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
        {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
        {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15},
    };
    return _mm_shuffle_epi8(per_pixel, _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread[v])));
}

// hilight: the tag to keep.
int hilight_create(void** state, char* options) {
    char* rest = nullptr;
    char* token = options ? cut_token(options, kKeyDelims, &rest) : nullptr;
    int32_t tag = 0;
    if (!token || !read_int(token, tag)) {
        debug_log(4, "hilight takes an object number, a whole number\n");
        return 0;
    }
    // Added all the same: the rule darkens every pixel then, which may be what is wanted.
    if (tag < 0 || static_cast<size_t>(tag) >= scene.primitives.size())
        debug_log(4, "hilight %i: the scene has no object %i (it has %zu), so every pixel is darkened\n", tag, tag,
                  scene.primitives.size());
    *state = new int32_t(tag);
    return 1;
}

// Sixteen pixels (48 bytes) at a time: the tags compared four by four and packed to a
// byte a pixel, which is spread over the pixel's three bytes to choose between each byte
// and its quarter. Returns the first pixel not done; the caller finishes from there.
__attribute__((target("ssse3"))) size_t hilight_ssse3(uint8_t* image, const int32_t* tags, size_t p, size_t end,
                                                      int32_t keep) {
    const __m128i key = _mm_set1_epi32(keep), low_six = _mm_set1_epi8(0x3f);
    for (; p + 16 <= end; p += 16) {
        const auto equal = [&](size_t at) {
            return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tags + at)), key);
        };
        const __m128i kept = _mm_packs_epi16(_mm_packs_epi32(equal(p), equal(p + 4)),
                                             _mm_packs_epi32(equal(p + 8), equal(p + 12)));
        __m128i* at = reinterpret_cast<__m128i*>(image + p * 3);
        for (int v = 0; v < 3; ++v) {
            const __m128i bytes = _mm_loadu_si128(at + v), m = spread_pixels(kept, v);
            const __m128i quarter = _mm_and_si128(_mm_srli_epi16(bytes, 2), low_six);
            _mm_storeu_si128(at + v, _mm_or_si128(_mm_and_si128(m, bytes), _mm_andnot_si128(m, quarter)));
        }
    }
    return p;
}

void hilight_apply(void* state) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    const int32_t keep = *static_cast<int32_t*>(state);
    uint8_t* const image = scene.frame_image.data();
    const int32_t* const tags = scene.pixel_records.tags.data();
    for_each_row([=](size_t at, size_t n) {
        const size_t end = (at + n) / 3;
        for (size_t p = ssse3 ? hilight_ssse3(image, tags, at / 3, end, keep) : at / 3; p < end; ++p) {
            if (tags[p] == keep) continue;
            // v x 0.25 truncated, for a byte v.
            for (size_t c = p * 3; c < p * 3 + 3; ++c) image[c] = static_cast<uint8_t>(image[c] >> 2);
        }
    });
}

void hilight_destroy(void* state) { delete static_cast<int32_t*>(state); }

// (r + g + b) x 0.33333334 in floats, truncated, is (r + g + b) / 3 for every sum of three
// bytes, and so is (sum x 43691) >> 17: the integer forms vectorise.
void greyscale_pixels(uint8_t* row, int first, int pixels) {
    for (int p = first; p < pixels; ++p) {
        const unsigned sum = unsigned{row[p * 3]} + row[p * 3 + 1] + row[p * 3 + 2];
        const uint8_t g = static_cast<uint8_t>(sum / 3);
        row[p * 3] = row[p * 3 + 1] = row[p * 3 + 2] = g;
    }
}

// Sixteen pixels (48 bytes) at a time: the channels gathered apart with byte shuffles,
// summed in 16-bit lanes, divided by 3, and spread back over the three channels. Returns
// the pixels done; the caller finishes the rest.
__attribute__((target("ssse3"))) int greyscale_ssse3(uint8_t* row, int pixels) {
    // Byte i of the gathered channel c comes from byte 3i + c of the 48; -1 gives 0.
    alignas(16) static constexpr int8_t kGather[3][3][16] = {
        {{0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13}},
        {{1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14}},
        {{2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15}},
    };
    const auto mask = [](const int8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); };
    const __m128i zero = _mm_setzero_si128(), third = _mm_set1_epi16(static_cast<short>(43691));
    int p = 0;
    for (; p + 16 <= pixels; p += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(row + p * 3);
        const __m128i in[3] = {_mm_loadu_si128(at), _mm_loadu_si128(at + 1), _mm_loadu_si128(at + 2)};
        __m128i lo = zero, hi = zero;
        for (int c = 0; c < 3; ++c) {
            const __m128i channel = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], mask(kGather[c][0])),
                                                              _mm_shuffle_epi8(in[1], mask(kGather[c][1]))),
                                                 _mm_shuffle_epi8(in[2], mask(kGather[c][2])));
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(channel, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(channel, zero));
        }
        lo = _mm_srli_epi16(_mm_mulhi_epu16(lo, third), 1);
        hi = _mm_srli_epi16(_mm_mulhi_epu16(hi, third), 1);
        const __m128i grey = _mm_packus_epi16(lo, hi);
        for (int v = 0; v < 3; ++v) _mm_storeu_si128(at + v, spread_pixels(grey, v));
    }
    return p;
}

void greyscale_apply(void*) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    uint8_t* const image = scene.frame_image.data();
    for_each_row([=](size_t at, size_t n) {
        uint8_t* row = image + at;
        const int pixels = static_cast<int>(n / 3);
        greyscale_pixels(row, ssse3 ? greyscale_ssse3(row, pixels) : 0, pixels);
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
PostShader greyscale_shader{"greyscale", "greyscale has no options\n", no_state, greyscale_apply, no_destroy, nullptr, false};
PostShader invert_shader{"invert", "invert has no options\n", no_state, invert_apply, no_destroy, nullptr, false};
PostShader blend_shader{"blend", "blend has no options\n", blend_create, blend_apply, blend_destroy, nullptr, false};
