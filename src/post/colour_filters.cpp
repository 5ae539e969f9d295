// The 32-byte lanes below pass between functions that are all inlined into one AVX2
// function; GCC warns of the calling convention those calls would have.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "post/colour_filters.h"

#include <immintrin.h>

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

// The byte lanes the per-pixel filters run in: sixteen in an SSSE3 register, or 32 in an
// AVX2 one as two halves of sixteen, which shuffle, unpack and pack each on its own. Code
// written once against these operations serves both widths; the callers, made
// [[gnu::target (...), gnu::flatten]], run only where __builtin_cpu_supports says so and
// take it all inline.
struct Ssse3Bytes {
    using V = __m128i;
    [[gnu::target("ssse3")]] static V load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    [[gnu::target("ssse3")]] static void store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    // The halves from p, p + apart, ...: with one half, p's sixteen bytes.
    [[gnu::target("ssse3")]] static V load_apart(const uint8_t* p, size_t) { return load(p); }
    [[gnu::target("ssse3")]] static void store_apart(uint8_t* p, size_t, V v) { store(p, v); }
    // Sixteen bytes (16-aligned) repeated in each half.
    [[gnu::target("ssse3")]] static V table(const int8_t* t) { return _mm_load_si128(reinterpret_cast<const V*>(t)); }
    [[gnu::target("ssse3")]] static V set16(int16_t x) { return _mm_set1_epi16(x); }
    [[gnu::target("ssse3")]] static V shuffle(V a, V m) { return _mm_shuffle_epi8(a, m); }
    [[gnu::target("ssse3")]] static V bit_or(V a, V b) { return _mm_or_si128(a, b); }
    [[gnu::target("ssse3")]] static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    // Unsigned bytes of a times signed bytes of w, each pair summed into 16 bits.
    [[gnu::target("ssse3")]] static V madd_pairs(V a, V w) { return _mm_maddubs_epi16(a, w); }
    [[gnu::target("ssse3")]] static V mulhi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    [[gnu::target("ssse3")]] static V unpack_lo(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    [[gnu::target("ssse3")]] static V unpack_hi(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    [[gnu::target("ssse3")]] static V pack(V a, V b) { return _mm_packus_epi16(a, b); }
};

struct Avx2Bytes {
    using V = __m256i;
    [[gnu::target("avx2")]] static V load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    [[gnu::target("avx2")]] static void store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    [[gnu::target("avx2")]] static V load_apart(const uint8_t* p, size_t apart) {
        const auto half = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
        return _mm256_inserti128_si256(_mm256_castsi128_si256(half(p)), half(p + apart), 1);
    }
    [[gnu::target("avx2")]] static void store_apart(uint8_t* p, size_t apart, V v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + apart), _mm256_extracti128_si256(v, 1));
    }
    [[gnu::target("avx2")]] static V table(const int8_t* t) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
    }
    [[gnu::target("avx2")]] static V set16(int16_t x) { return _mm256_set1_epi16(x); }
    [[gnu::target("avx2")]] static V shuffle(V a, V m) { return _mm256_shuffle_epi8(a, m); }
    [[gnu::target("avx2")]] static V bit_or(V a, V b) { return _mm256_or_si256(a, b); }
    [[gnu::target("avx2")]] static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    [[gnu::target("avx2")]] static V madd_pairs(V a, V w) { return _mm256_maddubs_epi16(a, w); }
    [[gnu::target("avx2")]] static V mulhi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    [[gnu::target("avx2")]] static V unpack_lo(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    [[gnu::target("avx2")]] static V unpack_hi(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    [[gnu::target("avx2")]] static V pack(V a, V b) { return _mm256_packus_epi16(a, b); }
};

// In each half, vector v (0, 1, 2) of the 48 bytes of sixteen pixels, byte j holding byte
// (16v + j) / 3 of per_pixel: a value a pixel spread over its three channels.
template <typename L, typename V = typename L::V>
[[gnu::always_inline]] inline V spread_pixels(V per_pixel, int v) {
    alignas(16) static constexpr int8_t kSpread[3][16] = {
        {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
        {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
        {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15},
    };
    return L::shuffle(per_pixel, L::table(kSpread[v]));
}

// GCC takes the AVX2 forms inline (flatten); clang refuses 32-byte values in the template
// functions on the way there, so a clang build (the fuzzers') runs the SSSE3 forms alone.
#if defined(__clang__)
constexpr bool kAvx2Bytes = false;
#else
constexpr bool kAvx2Bytes = true;
#endif

// blocks (lanes, first) in 32-byte and in 16-byte lanes, each one function, all of it
// inline, for its target.
template <typename Blocks>
[[gnu::target("avx2"), gnu::flatten]] size_t in_avx2_bytes(const Blocks& blocks, size_t first) {
    return blocks(Avx2Bytes{}, first);
}

template <typename Blocks>
[[gnu::target("ssse3"), gnu::flatten]] size_t in_ssse3_bytes(const Blocks& blocks, size_t first) {
    return blocks(Ssse3Bytes{}, first);
}

// Runs blocks (lanes, first), which does a row's whole blocks from first on and returns
// where they end: in 32-byte lanes where the processor has AVX2, then in 16-byte lanes on
// what is left where it has SSSE3. Returns where the caller's one-by-one loop starts.
template <typename Blocks>
size_t in_widest_bytes(const Blocks& blocks) {
    static const bool avx2 = __builtin_cpu_supports("avx2"), ssse3 = __builtin_cpu_supports("ssse3");
    size_t first = 0;
    if constexpr (kAvx2Bytes) {
        if (avx2) first = in_avx2_bytes(blocks, first);
    }
    return ssse3 ? in_ssse3_bytes(blocks, first) : first;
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
[[gnu::target("ssse3"), gnu::flatten]] size_t hilight_ssse3(uint8_t* image, const int32_t* tags, size_t p,
                                                            size_t end, int32_t keep) {
    const __m128i key = _mm_set1_epi32(keep), low_six = _mm_set1_epi8(0x3f);
    for (; p + 16 <= end; p += 16) {
        const auto equal = [&](size_t at) {
            return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tags + at)), key);
        };
        const __m128i kept = _mm_packs_epi16(_mm_packs_epi32(equal(p), equal(p + 4)),
                                             _mm_packs_epi32(equal(p + 8), equal(p + 12)));
        __m128i* at = reinterpret_cast<__m128i*>(image + p * 3);
        for (int v = 0; v < 3; ++v) {
            const __m128i bytes = _mm_loadu_si128(at + v), m = spread_pixels<Ssse3Bytes>(kept, v);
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
// bytes, and so is (sum x 21846) >> 16: the integer forms vectorise.
void greyscale_pixels(uint8_t* row, size_t first, size_t pixels) {
    for (size_t p = first; p < pixels; ++p) {
        const unsigned sum = unsigned{row[p * 3]} + row[p * 3 + 1] + row[p * 3 + 2];
        const uint8_t g = static_cast<uint8_t>(sum / 3);
        row[p * 3] = row[p * 3 + 1] = row[p * 3 + 2] = g;
    }
}

// From pixel first on, sixteen pixels (48 bytes) to a half: each pixel's red and green
// gathered into a 16-bit lane with byte shuffles and summed there, its blue added, the sum
// divided by 3 (a multiply-high) and spread back over the three channels. Returns the
// first pixel not done; the caller finishes from there.
template <typename L>
[[gnu::always_inline]] inline size_t greyscale_blocks(L, uint8_t* row, size_t first, size_t pixels) {
    using V = typename L::V;
    // Of pixels 0-7 (lo) and 8-15 (hi): byte pairs (r, g) and (b, 0), from the two vectors
    // of the 48 bytes they span; -1 gives 0.
    alignas(16) static constexpr int8_t kGather[4][2][16] = {
        {{0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 2, 3, 5, 6}},
        {{2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1, 4, -1, 7, -1}},
        {{8, 9, 11, 12, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, 1, 2, 4, 5, 7, 8, 10, 11, 13, 14}},
        {{10, -1, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, 0, -1, 3, -1, 6, -1, 9, -1, 12, -1, 15, -1}},
    };
    constexpr size_t kBlock = sizeof(V);  // pixels: sixteen to a half
    const V ones = L::set16(0x0101), third = L::set16(21846);
    size_t p = first;
    for (; p + kBlock <= pixels; p += kBlock) {
        uint8_t* at = row + p * 3;
        const V in[3] = {L::load_apart(at, 48), L::load_apart(at + 16, 48), L::load_apart(at + 32, 48)};
        const auto gather = [&](int g, int from) {
            return L::bit_or(L::shuffle(in[from], L::table(kGather[g][0])),
                             L::shuffle(in[from + 1], L::table(kGather[g][1])));
        };
        const V lo = L::add16(L::madd_pairs(gather(0, 0), ones), gather(1, 0));
        const V hi = L::add16(L::madd_pairs(gather(2, 1), ones), gather(3, 1));
        const V grey = L::pack(L::mulhi16(lo, third), L::mulhi16(hi, third));
        for (int v = 0; v < 3; ++v) L::store_apart(at + 16 * v, 48, spread_pixels<L>(grey, v));
    }
    return p;
}

void greyscale_apply(void*) {
    uint8_t* const image = scene.frame_image.data();
    for_each_row([=](size_t at, size_t n) {
        uint8_t* row = image + at;
        const size_t pixels = n / 3;
        const auto blocks = [=](auto lanes, size_t first) { return greyscale_blocks(lanes, row, first, pixels); };
        greyscale_pixels(row, in_widest_bytes(blocks), pixels);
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

// From byte first on, sixteen bytes to a half: each new byte c and remembered q unpacked
// into a 16-bit lane, 3c + 2q summed there by one multiply-add and divided by 5 as
// (x 13108) >> 16, exact for every such sum (at most 1275). Returns the first byte not
// done; the caller finishes from there.
template <typename L>
[[gnu::always_inline]] inline size_t blend_blocks(L, uint8_t* row, uint8_t* memory, size_t first, size_t n) {
    using V = typename L::V;
    constexpr size_t kBlock = sizeof(V);
    const V weights = L::set16(2 << 8 | 3), fifth = L::set16(13108);  // c x 3 + q x 2
    size_t i = first;
    for (; i + kBlock <= n; i += kBlock) {
        const V c = L::load(row + i), q = L::load(memory + i);
        const auto blended = [&](V pairs) { return L::mulhi16(L::madd_pairs(pairs, weights), fifth); };
        L::store(row + i, L::pack(blended(L::unpack_lo(c, q)), blended(L::unpack_hi(c, q))));
        L::store(memory + i, c);
    }
    return i;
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
        const auto blocks = [=](auto lanes, size_t first) { return blend_blocks(lanes, row, memory, first, n); };
        const size_t first = in_widest_bytes(blocks);
        // c x 0.6 + q x 0.4 in floats, truncated, is (3c + 2q) / 5 for every pair of bytes:
        // the integer form vectorises.
#pragma omp simd
        for (size_t i = first; i < n; ++i) {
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
