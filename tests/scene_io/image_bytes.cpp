/*
 * Builds PNG, BMP, TGA and JPEG files as byte strings. BMP and TGA are laid out by hand: header
 * fields through put16 and put32, low byte first, then the rows from bgr_rows. Whole PNGs go
 * through libpng and JPEGs through stb_image_write, while png_header writes its one chunk by hand
 * with crc32, so the size it claims needs no pixels behind it.
 */
#include "scene_io/image_bytes.h"

#include <png.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

// Bits above the sixteenth are dropped, so a TGA side must stay below 65536.
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
void put32_big_endian(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// The PNG chunks' CRC-32 (ISO 3309), bit by bit.
uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        // Without the cast a char of 0x80 or more could be negative and, once widened, flip the
        // upper 24 bits too.
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return crc ^ 0xffffffffu;
}

// The picture's rows bottom-up (or top row first), each texel blue, green, red, each row
// padded to a multiple of pad bytes: what BMP and TGA files hold.
std::string bgr_rows(const Texture& picture, int pad, bool top_down = false) {
    std::string out;
    for (int32_t row = 0; row < picture.height; ++row) {
        const int32_t y = top_down ? row : picture.height - 1 - row;
        // Padding counts from the row's own start: a row of 2 texels takes 6 bytes and gets 2
        // zeros at pad 4, none at pad 1.
        const size_t row_start = out.size();
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint8_t* texel = &picture.rgb[3 * static_cast<size_t>(y * picture.width + x)];
            out += {static_cast<char>(texel[2]), static_cast<char>(texel[1]), static_cast<char>(texel[0])};
        }
        while ((out.size() - row_start) % pad != 0) out += '\0';
    }
    return out;
}

}  // namespace

std::string png_file(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no memory given, libpng only works out the size; the second call writes into a string
    // of that size. A row stride of 0 means rows without gaps. Either failure gives an empty
    // string.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

std::string png_file(const Texture& picture) { return png_file(picture.width, picture.height, 3, picture.rgb); }

std::string png_header(uint32_t width, uint32_t height) {
    // The chunk's type is kept together with its data because the CRC covers both, but not the
    // length.
    std::string ihdr = "IHDR";
    put32_big_endian(ihdr, width);
    put32_big_endian(ihdr, height);
    ihdr += {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, not interlaced
    std::string out = "\x89PNG\r\n\x1a\n";
    // 4 + 4 + 5 bytes of data; the type is not counted.
    put32_big_endian(out, 13);
    out += ihdr;
    put32_big_endian(out, crc32(ihdr));
    return out;
}

std::string bmp_file(const Texture& picture, bool top_down) {
    const std::string pixels = bgr_rows(picture, 4, top_down);
    std::string out = "BM";
    // 14 bytes of file header and 40 of info header come before the pixels.
    put32(out, static_cast<uint32_t>(54 + pixels.size()));
    put32(out, 0);   // reserved
    put32(out, 54);  // where the pixels start
    put32(out, 40);  // BITMAPINFOHEADER
    put32(out, static_cast<uint32_t>(picture.width));
    put32(out, static_cast<uint32_t>(top_down ? -picture.height : picture.height));
    put16(out, 1);                                       // planes
    put16(out, 24);                                      // bits a pixel
    put32(out, 0);                                       // no compression
    put32(out, static_cast<uint32_t>(pixels.size()));
    for (int i = 0; i < 4; ++i) put32(out, 0);  // resolution, palette
    return out + pixels;
}

std::string tga_file(const Texture& picture) {
    std::string out = {0, 0, 2};         // no id, no colour map, uncompressed true colour
    out += std::string(5 + 4, '\0');     // colour map, x and y origin
    put16(out, static_cast<uint32_t>(picture.width));
    put16(out, static_cast<uint32_t>(picture.height));
    out += {24, 0};  // bits a pixel; origin bottom left
    return out + bgr_rows(picture, 1);
}

std::string jpeg_file(const Texture& picture, int quality) {
    std::string out;
    // stb hands the file over in pieces. Having no captures, the lambda converts to the plain
    // function pointer stb wants, so the string travels as the context.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    stbi_write_jpg_to_func(append, &out, picture.width, picture.height, 3, picture.rgb.data(), quality);
    return out;
}
