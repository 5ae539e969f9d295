#include "frontend/frame_save.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debug_log.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "frontend/file_replace.h"
#include "frontend/png_write.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kHeaderSize = kFileHeaderSize + kInfoHeaderSize;

// Low byte first, as BMP wants, whatever the host's byte order: 0x1234 becomes 34 12. Higher bits
// of v are dropped, which put32 relies on for its lower half.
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
    // 3c + c % 4 is a multiple of 4 because it differs from 4c by one: 5 columns give 15 + 1 = 16
    // bytes.
    row_size = 3 * static_cast<size_t>(columns) + static_cast<size_t>(columns) % 4;
    data_size = row_size * static_cast<size_t>(rows);
    // The headers count too, since the file size field states the whole file.
    return data_size + kHeaderSize <= UINT32_MAX;
}

// Both headers; rows are stored bottom-up (positive height), uncompressed, 24 bits.
void fill_headers(uint8_t* h, uint32_t rows, uint32_t columns, uint32_t data_size) {
    // Fields not set below stay 0, among them the compression field, where 0 means uncompressed.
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
        // The source has its top row first and no padding: with 3 rows, r = 0 reads source row 2.
        // Padding bytes in out are not written, so the caller must hand over a zeroed buffer.
        const uint8_t* src = pixels + (rows - 1 - r) * columns * 3;
        uint8_t* dst = out + r * row_size;
        for (size_t x = 0; x < columns; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
}

// extension: a dot and three letters.
bool ends_in(const char* path, const char* extension) {
    size_t n = std::strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, extension) == 0;
}

// The whole BMP file of the picture; false with the reason logged under path.
bool encode_bmp(int rows, int columns, const char* path, const uint8_t* pixels, FileBytes& file) {
    size_t row_size = 0, data_size = 0;
    if (!bmp_sizes(rows, columns, row_size, data_size)) {
        debug_log(4, "Error writing %s: a BMP header cannot state a frame of %ix%i\n", path, columns, rows);
        return false;
    }
    // Zeroed: the rows' padding.
    file.data = static_cast<uint8_t*>(std::calloc(kHeaderSize + data_size, 1));
    if (!file.data) {
        report_write_error(path, ENOMEM);
        return false;
    }
    file.size = kHeaderSize + data_size;
    fill_headers(file.data, rows, columns, static_cast<uint32_t>(data_size));
    fill_rows(file.data + kHeaderSize, pixels, rows, columns, row_size);
    return true;
}

// PNG when the path ends in .png (any case), BMP otherwise.
bool encode_picture(int rows, int columns, const char* path, const uint8_t* pixels, FileBytes& file) {
    if (ends_in(path, ".png")) return encode_png(rows, columns, path, pixels, file);
    return encode_bmp(rows, columns, path, pixels, file);
}

// Whether frame_image holds a frame of the scene's size; says so when it does not.
bool holds_frame(const Scene& s) {
    bool fits = s.width >= 0 && s.height >= 0 &&
                s.frame_image.size() >= 3 * static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    if (!fits) debug_log(5, "Error- no frame of %ix%i to save\n", s.width, s.height);
    return fits;
}

}  // namespace

bool has_picture_extension(const char* path) { return ends_in(path, ".png") || ends_in(path, ".bmp"); }

int save_frame(Scene& s) {
    debug_log(3, "writing file out\n");
    make_output_name(s);
    if (!holds_frame(s)) return 0;
    return write_new_picture(s.height, s.width, s.outname, s.frame_image.data());
}

void make_output_name(Scene& s) {
    debug_log(3, "Creating outname\n");
    size_t base = strnlen(s.name, kPathSize - 1);
    // Scene-language names keep their extension; .obj and .txt anywhere cut the last 4.
    if (std::strstr(s.name, ".obj") || std::strstr(s.name, ".txt")) base -= 4;
    // The longest int takes 11 characters, so the suffix needs at most 18 bytes with its
    // terminator and is never cut. "room.txt" and a value of 250 give "room_250s.bmp".
    char suffix[32];
    int suffix_len = std::snprintf(suffix, sizeof suffix, "_%is.bmp", last_frame_ms);
    // A long name gives way to the suffix, so the file still ends in .bmp.
    size_t room = kPathSize - 1 - static_cast<size_t>(suffix_len);
    if (base > room) base = room;
    std::memcpy(s.outname, s.name, base);
    std::memcpy(s.outname + base, suffix, static_cast<size_t>(suffix_len) + 1);
}

int write_bmp(int rows, int columns, const char* path, const uint8_t* pixels) {
    FileBytes file;
    return encode_bmp(rows, columns, path, pixels, file) && replace_file(path, file.data, file.size);
}

int write_frame(const Scene& s, const char* path) {
    if (!holds_frame(s)) return 0;
    return write_picture(s.height, s.width, path, s.frame_image.data());
}

int write_picture(int rows, int columns, const char* path, const uint8_t* pixels) {
    FileBytes file;
    if (!encode_picture(rows, columns, path, pixels, file) || !replace_file(path, file.data, file.size)) return 0;
    debug_log(4, "saved %s\n", path);
    return 1;
}

int write_new_picture(int rows, int columns, char* name, const uint8_t* pixels) {
    FileBytes file;
    if (!encode_picture(rows, columns, name, pixels, file) || !create_numbered_file(name, file.data, file.size))
        return 0;
    debug_log(4, "saved %s\n", name);
    return 1;
}
