// JPEG textures through libjpeg-turbo's TurboJPEG interface.
#include <turbojpeg.h>

#include <utility>
#include <vector>

#include "core/printable.h"
#include "scene_io/image_decoders.h"

namespace {

// Owns a TurboJPEG decompressor.
struct Decompressor {
    Decompressor() = default;
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() {
        if (handle) tjDestroy(handle);
    }
    const char* error() const { return tjGetErrorStr2(handle); }

    tjhandle handle = tjInitDecompress();
};

}  // namespace

bool decode_jpeg(const uint8_t* bytes, size_t size, Texture& texture, TextureFailure& failure) {
    Decompressor jpeg;
    if (!jpeg.handle) return texture_failure(failure, "no JPEG decoder (%s)", printable(tjGetErrorStr2(nullptr)).text);
    int width, height, subsampling, colour_space;
    if (tjDecompressHeader3(jpeg.handle, bytes, size, &width, &height, &subsampling, &colour_space) != 0)
        return texture_failure(failure, "damaged JPEG (%s)", printable(jpeg.error()).text);
    if (!texture_size_allowed(width, height, failure)) return false;
    std::vector<uint8_t> pixels(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
    // A progressive image of more than 500 scans is refused: each scan costs a pass over
    // the whole image.
    if (tjDecompress2(jpeg.handle, bytes, size, pixels.data(), width, 0, height, TJPF_RGB, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(jpeg.handle) != TJERR_WARNING)
        return texture_failure(failure, "damaged JPEG (%s)", printable(jpeg.error()).text);
    // A warning (data cut short, stray bytes) leaves what could be decoded, the rest grey,
    // as image viewers show such files.
    texture.width = width;
    texture.height = height;
    texture.rgb = std::move(pixels);
    return true;
}
