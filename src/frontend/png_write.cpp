#include "frontend/png_write.h"

#include <png.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/debug_log.h"
#include "frontend/file_replace.h"

bool encode_png(int rows, int columns, const char* path, const uint8_t* pixels, FileBytes& file) {
    if (rows <= 0 || columns <= 0) {
        // PNG has no empty pictures.
        debug_log(4, "Error writing %s: a PNG needs at least one pixel, the frame is %ix%i\n", path, columns, rows);
        return false;
    }
    // The frame limit keeps pictures far below the 2^30 bytes where libpng's size macros
    // overflow.
    assert(static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns) < (uint64_t{1} << 28));
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(columns);
    image.height = static_cast<png_uint_32>(rows);
    image.format = PNG_FORMAT_RGB;
    // Room for the file however little it compresses: one pass of the encoder.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    file.data = static_cast<uint8_t*>(std::malloc(size));
    if (!file.data) {
        report_write_error(path, ENOMEM);
        return false;
    }
    if (!png_image_write_to_memory(&image, file.data, &size, 0, pixels, 0, nullptr)) {
        debug_log(4, "Error writing %s: %s\n", path, image.message);
        png_image_free(&image);
        return false;
    }
    file.size = size;
    return true;
}
