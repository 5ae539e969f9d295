// The texture decoder: the input is an image file's bytes (PNG, JPEG, TGA, BMP or
// anything else), decoded from memory as a texture file's bytes are, then sampled at a
// few points, edges and non-finite coordinates included. A decoded texture must hold
// exactly its texels; a refused one must say why and stay empty.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "scene_io/texture_file.h"

namespace {

// A tiny header can claim an image of the full 256 MiB, which the decoder then allocates
// before it finds the data missing: 4 MiB keeps an input within milliseconds and still
// decodes every size the corpus holds.
constexpr uint64_t kFuzzTextureBytes = uint64_t{4} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    max_texture_bytes = kFuzzTextureBytes;
    Texture texture;
    TextureFailure failure;
    if (!decode_texture(data, size, texture, failure)) {
        assert(failure.text[0] != '\0');
        assert(texture.width == 0 && texture.rgb.empty());
        return 0;
    }
    assert(texture.width > 0 && texture.height > 0);
    assert(texture.width <= kMaxTextureSide && texture.height <= kMaxTextureSide);
    assert(texture.rgb.size() == 3 * static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height));
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kCoordinates[] = {0, 0.5f, 1, -0.25f, 1.75f, -1e-8f, 1e30f, kNaN};
    for (float u : kCoordinates)
        for (float v : kCoordinates) {
            [[maybe_unused]] const Color c = sample_texture(texture, u, v);
            assert(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1);
        }
    return 0;
}
