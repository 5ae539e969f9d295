// TGA and BMP textures through stb_image (Debian's libstb-dev), the only decoders of it
// compiled in (see image_decoders.h for why), without stdio: the bytes come from memory.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#include <stb/stb_image.h>

#include <cstdlib>

#include "core/printable.h"
#include "scene_io/image_decoders.h"

bool decode_tga_or_bmp(const uint8_t* bytes, size_t size, Texture& texture, TextureFailure& failure) {
    // stb_image counts bytes in an int; decode_texture's bound on sizes keeps within it.
    static_assert(kMaxTextureBytes <= 0x7fffffff);
    const int length = static_cast<int>(size);
    int width, height, channels;
    if (size > kMaxTextureBytes || !stbi_info_from_memory(bytes, length, &width, &height, &channels))
        return texture_failure(failure, "not a PNG, JPEG, TGA or BMP image, or a damaged one");
    // The header of a BMP stored top row first gives its height negative, and stb_image's
    // info passes it on as it is.
    if (!texture_size_allowed(std::abs(int64_t{width}), std::abs(int64_t{height}), failure)) return false;
    uint8_t* rgb = stbi_load_from_memory(bytes, length, &width, &height, &channels, 3);
    if (!rgb) {
        const char* reason = stbi_failure_reason();
        if (!reason || !reason[0]) return texture_failure(failure, "damaged image");
        return texture_failure(failure, "damaged image (%s)", printable(reason).text);
    }
    // The decoder has read the size from the header again: the bounds must hold for it too.
    const bool kept = texture_size_allowed(width, height, failure);
    if (kept) {
        texture.width = width;
        texture.height = height;
        texture.rgb.assign(rgb, rgb + 3 * static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    stbi_image_free(rgb);
    return kept;
}
