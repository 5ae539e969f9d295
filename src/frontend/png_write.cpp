/*
 * Encodes RGB pixels through libpng's simplified API straight into an open file, and reports
 * success only when both the encoding and the close succeeded.
 */
#include "frontend/png_write.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/debug_log.h"

int write_png(int rows, int columns, const char* path, const uint8_t* pixels) {
    if (rows <= 0 || columns <= 0) {
        // PNG has no empty pictures.
        debug_log(4, "Error writing %s: a PNG needs at least one pixel, the frame is %ix%i\n", path, columns, rows);
        return 0;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        debug_log(4, "Error opening file %s: %s\n", path, std::strerror(errno));
        return 0;
    }
    png_image image;
    // libpng requires the opaque pointer to be null before the write.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(columns);
    image.height = static_cast<png_uint_32>(rows);
    image.format = PNG_FORMAT_RGB;
    // Stride 0 means rows packed without gaps, top row first; the null is the colour map, which
    // plain RGB lacks.
    bool encoded = png_image_write_to_stdio(&image, f, 0, pixels, 0, nullptr) != 0;
    int write_errno = errno;
    // fclose flushes: a full disk shows here.
    bool closed = std::fclose(f) == 0;
    if (!closed) write_errno = errno;
    // Tested before the close result, so libpng's own message wins when both failed.
    if (!encoded) {
        debug_log(4, "Error writing %s: %s\n", path, image.message);
        png_image_free(&image);
        return 0;
    }
    if (!closed) {
        debug_log(4, "Error writing %s: %s\n", path, std::strerror(write_errno));
        return 0;
    }
    return 1;
}
