#include "frontend/frame_save.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debug_log.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "frontend/png_write.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kHeaderSize = kFileHeaderSize + kInfoHeaderSize;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Row size (3 bytes a pixel, padded to a multiple of 4) and pixel data size. False for
// sizes the 32-bit header fields cannot state.
bool bmp_sizes(int rows, int columns, size_t& row_size, size_t& data_size) {
    if (rows < 0 || columns < 0) return false;
    row_size = 3 * static_cast<size_t>(columns) + static_cast<size_t>(columns) % 4;
    data_size = row_size * static_cast<size_t>(rows);
    return data_size + kHeaderSize <= UINT32_MAX;
}

// Both headers; rows are stored bottom-up (positive height), uncompressed, 24 bits.
void fill_headers(uint8_t* h, uint32_t rows, uint32_t columns, uint32_t data_size) {
    std::memset(h, 0, kHeaderSize);
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, kHeaderSize + data_size);
    put32(h + 10, kHeaderSize);
    put32(h + 14, kInfoHeaderSize);
    put32(h + 18, columns);
    put32(h + 22, rows);
    put16(h + 26, 1);
    put16(h + 28, 24);
    put32(h + 34, data_size);
}

// BMP rows bottom-up, pixels as blue, green, red, each row padded to a multiple of 4.
void fill_rows(uint8_t* out, const uint8_t* pixels, size_t rows, size_t columns, size_t row_size) {
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* src = pixels + (rows - 1 - r) * columns * 3;
        uint8_t* dst = out + r * row_size;
        for (size_t x = 0; x < columns; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
}

bool has_png_extension(const char* path) {
    size_t n = std::strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".png") == 0;
}

}  // namespace

int save_frame(Scene& s) {
    debug_log(3, "writing file out\n");
    make_output_name(s);
    return write_frame(s, s.outname);
}

void make_output_name(Scene& s) {
    debug_log(3, "Creating outname\n");
    size_t base = strnlen(s.name, kPathSize - 1);
    // Scene-language names keep their extension; .obj and .txt anywhere cut the last 4.
    if (std::strstr(s.name, ".obj") || std::strstr(s.name, ".txt")) base -= 4;
    char suffix[32];
    int suffix_len = std::snprintf(suffix, sizeof suffix, "_%is.bmp", last_frame_ms);
    // A long name gives way to the suffix, so the file still ends in .bmp.
    size_t room = kPathSize - 1 - static_cast<size_t>(suffix_len);
    if (base > room) base = room;
    std::memcpy(s.outname, s.name, base);
    std::memcpy(s.outname + base, suffix, static_cast<size_t>(suffix_len) + 1);
}

int write_bmp(int rows, int columns, const char* path, const uint8_t* pixels) {
    size_t row_size = 0, data_size = 0;
    if (!bmp_sizes(rows, columns, row_size, data_size)) {
        debug_log(4, "Error writing bitmap file header\n");
        return 0;
    }
    uint8_t header[kHeaderSize];
    fill_headers(header, rows, columns, static_cast<uint32_t>(data_size));

    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        debug_log(4, "Error opening file %s: %s\n", path, std::strerror(errno));
        return 0;
    }
    if (std::fwrite(header, 1, kFileHeaderSize, f) != kFileHeaderSize) {
        debug_log(4, "Error writing bitmap file header: %s\n", std::strerror(errno));
        std::fclose(f);
        return 0;
    }
    if (std::fwrite(header + kFileHeaderSize, 1, kInfoHeaderSize, f) != kInfoHeaderSize) {
        debug_log(4, "Error writing bitmap info header: %s\n", std::strerror(errno));
        std::fclose(f);
        return 0;
    }
    auto* data = static_cast<uint8_t*>(std::calloc(data_size ? data_size : 1, 1));
    if (!data) {
        debug_log(4, "Error allocating memory \n");
        std::fclose(f);
        return 0;
    }
    fill_rows(data, pixels, rows, columns, row_size);
    bool written = std::fwrite(data, 1, data_size, f) == data_size;
    int write_errno = errno;
    // fclose flushes: a full disk shows here rather than in fwrite.
    if (std::fclose(f) != 0 && written) {
        written = false;
        write_errno = errno;
    }
    std::free(data);
    if (!written) {
        debug_log(4, "Error writing bitmap data: %s\n", std::strerror(write_errno));
        return 0;
    }
    return 1;
}

int write_frame(const Scene& s, const char* path) {
    bool fits = s.width >= 0 && s.height >= 0 &&
                s.frame_image.size() >= 3 * static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    if (!fits) {
        debug_log(5, "Error- no frame of %ix%i to save\n", s.width, s.height);
        return 0;
    }
    return write_picture(s.height, s.width, path, s.frame_image.data());
}

int write_picture(int rows, int columns, const char* path, const uint8_t* pixels) {
    int written = has_png_extension(path) ? write_png(rows, columns, path, pixels) : write_bmp(rows, columns, path, pixels);
    if (written) debug_log(4, "saved %s\n", path);
    return written;
}
