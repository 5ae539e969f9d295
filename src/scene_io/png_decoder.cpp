// PNG textures through libpng's simplified reading interface.
#include <png.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/printable.h"
#include "scene_io/image_decoders.h"

namespace {

uint32_t big_endian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

}  // namespace

bool decode_png(const uint8_t* bytes, size_t size, Texture& texture, TextureFailure& failure) {
    // A PNG starts with its IHDR chunk, the size at a fixed place: checked before libpng
    // reads on (its header reading goes on to the first image data).
    if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return texture_failure(failure, "damaged PNG (no IHDR)");
    if (!texture_size_allowed(big_endian32(bytes + 16), big_endian32(bytes + 20), failure)) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size))
        return texture_failure(failure, "damaged PNG (%s)", printable(image.message).text);
    // An image with alpha is read with it, and the alpha then dropped: libpng would
    // otherwise blend the colours with a background.
    const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const size_t texels = static_cast<size_t>(image.width) * image.height;
    std::vector<uint8_t> pixels(texels * (alpha ? 4 : 3));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return texture_failure(failure, "damaged PNG (%s)", printable(image.message).text);
    if (alpha) {
        for (size_t i = 0; i < texels; ++i) std::memmove(&pixels[3 * i], &pixels[4 * i], 3);
        pixels.resize(3 * texels);
    }
    texture.width = static_cast<int32_t>(image.width);
    texture.height = static_cast<int32_t>(image.height);
    texture.rgb = std::move(pixels);
    return true;
}
