#include "scene_io/texture_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "core/debug_log.h"
#include "core/printable.h"
#include "scene_io/text_file.h"

namespace {

constexpr int kMaxTextureMiB = static_cast<int>(kMaxTextureBytes >> 20);

// Writes the reason into failure; returns false, for the caller to return.
__attribute__((format(printf, 2, 3))) bool fail(TextureFailure& failure, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure.text, sizeof failure.text, format, args);
    va_end(args);
    return false;
}

// False, with the reason, for an image of width x height beyond the bounds or of no texels.
bool within_bounds(int64_t width, int64_t height, TextureFailure& failure) {
    if (width <= 0 || height <= 0) return fail(failure, "an image of no texels");
    const auto w = static_cast<long long>(width), h = static_cast<long long>(height);
    if (width > kMaxTextureSide || height > kMaxTextureSide)
        return fail(failure, "%lld x %lld texels, more than %i a side", w, h, kMaxTextureSide);
    if (3 * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxTextureBytes)
        return fail(failure, "%lld x %lld texels, more than %i MiB decoded", w, h, kMaxTextureMiB);
    return true;
}

uint32_t big_endian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// stb_image's header scan refuses a PNG of more than 1 GiB decoded by itself, without
// telling its size; the IHDR chunk, which a PNG starts with, does. False when the bytes
// start no PNG.
bool png_size(const uint8_t* bytes, size_t size, int64_t& width, int64_t& height) {
    if (size < 24 || std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    width = big_endian32(bytes + 16);
    height = big_endian32(bytes + 20);
    return true;
}

// Reads the whole file into bytes. False, with the system's reason, when it cannot be
// opened or read, or holds more than kMaxTextureBytes.
bool read_file(const char* path, std::vector<uint8_t>& bytes, TextureFailure& failure) {
    const char* reason;
    std::FILE* f = open_regular_file(path, &reason);
    if (!f) return fail(failure, "%s", reason);
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= kMaxTextureBytes)
        bytes.reserve(static_cast<size_t>(st.st_size));
    // A file that grows while it is read stops at the bound too.
    uint8_t block[64 * 1024];
    size_t n;
    while (bytes.size() <= kMaxTextureBytes && (n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    const bool failed = std::ferror(f);
    const int error = errno;
    std::fclose(f);
    if (failed) return fail(failure, "%s", std::strerror(error));
    if (bytes.size() > kMaxTextureBytes) return fail(failure, "more than %i MiB of file", kMaxTextureMiB);
    return true;
}

}  // namespace

bool decode_texture(const uint8_t* bytes, size_t size, Texture& texture, TextureFailure& failure) {
    // stb_image counts bytes in an int; the bound keeps within it.
    static_assert(kMaxTextureBytes <= 0x7fffffff);
    if (size > kMaxTextureBytes) return fail(failure, "more than %i MiB of image data", kMaxTextureMiB);
    const int length = static_cast<int>(size);
    int width, height, channels;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
        int64_t claimed_width, claimed_height;
        if (png_size(bytes, size, claimed_width, claimed_height) && !within_bounds(claimed_width, claimed_height, failure))
            return false;
        return fail(failure, "not a PNG, JPEG, TGA or BMP image, or a damaged one");
    }
    if (!within_bounds(width, height, failure)) return false;
    uint8_t* rgb = stbi_load_from_memory(bytes, length, &width, &height, &channels, 3);
    if (!rgb) return fail(failure, "damaged image (%s)", stbi_failure_reason());
    // The decoder has read the size from the header again: the bounds must hold for it too.
    const bool kept = within_bounds(width, height, failure);
    if (kept) {
        texture.width = width;
        texture.height = height;
        texture.rgb.assign(rgb, rgb + 3 * static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    stbi_image_free(rgb);
    return kept;
}

bool decode_texture_file(const char* path, Texture& texture, TextureFailure& failure) {
    std::vector<uint8_t> bytes;
    return read_file(path, bytes, failure) && decode_texture(bytes.data(), bytes.size(), texture, failure);
}

int32_t load_texture(TextureSet& set, const char* path, const char* what_for) {
    int32_t index = set.index_of(path);
    if (index < 0) {
        Texture texture;
        TextureFailure failure;
        if (!decode_texture_file(path, texture, failure))
            debug_log(5, "texture '%s' %s not read: %s; the material's colour is used\n", printable(path).text,
                      printable(what_for).text, failure.text);
        index = set.add(path, std::move(texture));
    }
    return set.texture(index).width > 0 ? index : -1;
}
