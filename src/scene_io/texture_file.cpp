/*
 * Turns an image file into a texture and remembers the outcome for each path in a TextureSet.
 * load_texture asks the set first; on a miss the file is read whole into memory, its first bytes
 * pick the decoder, and the result is added to the set. Failures travel as a false return with the
 * reason written into a TextureFailure, which load_texture logs.
 */
#include "scene_io/texture_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/debug_log.h"
#include "core/printable.h"
#include "scene_io/image_decoders.h"
#include "scene_io/text_file.h"

uint64_t max_texture_bytes = kMaxTextureBytes;

namespace {

constexpr int kMaxTextureMiB = static_cast<int>(kMaxTextureBytes >> 20);

// Reads the whole file into bytes. False, with the system's reason, when it cannot be
// opened or read, or holds more than kMaxTextureBytes.
bool read_file(const char* path, std::vector<uint8_t>& bytes, TextureFailure& failure) {
    const char* reason;
    std::FILE* f = open_regular_file(path, &reason);
    if (!f) return texture_failure(failure, "%s", reason);
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= kMaxTextureBytes)
        bytes.reserve(static_cast<size_t>(st.st_size));
    // A file that grows while it is read stops at the bound too.
    uint8_t block[64 * 1024];
    size_t n;
    // The size taken above only guides the reserve; this condition enforces the bound, and
    // stopping just past it makes the excess visible below.
    while (bytes.size() <= kMaxTextureBytes && (n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    const bool failed = std::ferror(f);
    // Saved before fclose, which may set errno itself.
    const int error = errno;
    std::fclose(f);
    if (failed) return texture_failure(failure, "%s", std::strerror(error));
    if (bytes.size() > kMaxTextureBytes) return texture_failure(failure, "more than %i MiB of file", kMaxTextureMiB);
    return true;
}

bool starts_with_bytes(const uint8_t* bytes, size_t size, const char* magic, size_t magic_size) {
    return size >= magic_size && std::memcmp(bytes, magic, magic_size) == 0;
}

}  // namespace

// Returns false in every case, so a caller can record the reason and fail in one return statement.
// Text too long for the buffer is cut.
bool texture_failure(TextureFailure& failure, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure.text, sizeof failure.text, format, args);
    va_end(args);
    return false;
}

bool texture_size_allowed(int64_t width, int64_t height, TextureFailure& failure) {
    if (width <= 0 || height <= 0) return texture_failure(failure, "an image of no texels");
    const auto w = static_cast<long long>(width), h = static_cast<long long>(height);
    if (width > kMaxTextureSide || height > kMaxTextureSide)
        return texture_failure(failure, "%lld x %lld texels, more than %i a side", w, h, kMaxTextureSide);
    // Both sides are bounded by now, so the product cannot overflow 64 bits. With the default
    // limit, 8192 x 8192 needs 192 MiB and passes, while 16384 x 8192 needs 384 MiB and is
    // refused.
    if (3 * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > max_texture_bytes)
        return texture_failure(failure, "%lld x %lld texels, more than %llu MiB decoded", w, h,
                               static_cast<unsigned long long>(max_texture_bytes >> 20));
    return true;
}

bool decode_texture(const uint8_t* bytes, size_t size, Texture& texture, TextureFailure& failure) {
    // The kind is told by the first bytes, whatever the file's name says.
    if (starts_with_bytes(bytes, size, "\x89PNG\r\n\x1a\n", 8)) return decode_png(bytes, size, texture, failure);
    if (starts_with_bytes(bytes, size, "\xff\xd8\xff", 3)) return decode_jpeg(bytes, size, texture, failure);
    // Tried last because a TGA file has no signature at its start; files too short for the other
    // two signatures also end up here.
    return decode_tga_or_bmp(bytes, size, texture, failure);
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
        // Added after a failure too: the empty texture marks the path as tried, so later calls
        // neither read the file nor log again.
        index = set.add(path, std::move(texture));
    }
    // Decoded images have at least one texel a side, so a width of 0 means the entry records a
    // failure.
    return set.texture(index).width > 0 ? index : -1;
}
