#pragma once
// The decoders behind decode_texture, one for each library, and what they share.
//
// Why these libraries: PNG goes through libpng and JPEG through libjpeg-turbo (its
// TurboJPEG interface), Debian's security-maintained decoders of those formats (libpng
// already writes orvex's PNG frames). Each tells an image's size from its header, so
// that oversized images are refused before anything is decoded. stb_image (libstb-dev)
// decodes TGA and BMP, which no well-kept Debian library reads, and nothing else: the
// stb_image 2.27 of Debian 12 writes past its Huffman tables on a JPEG whose DHT segment
// holds more than 256 codes (the texture fuzz target found one within seconds), so its
// JPEG decoder, and the PNG one beside it, are not compiled in.
#include <cstddef>
#include <cstdint>

#include "geometry/texture.h"
#include "scene_io/texture_file.h"

// Each decodes the whole of bytes into texture (8-bit RGB, rows top first) when the
// image's header is within texture_size_allowed; false, with failure's reason and
// texture left as it was, otherwise.
bool decode_png(const uint8_t* bytes, size_t size, Texture& texture, TextureFailure& failure);
bool decode_jpeg(const uint8_t* bytes, size_t size, Texture& texture, TextureFailure& failure);
bool decode_tga_or_bmp(const uint8_t* bytes, size_t size, Texture& texture, TextureFailure& failure);

// False, with the reason, for an image of width x height beyond the bounds or of no texels.
bool texture_size_allowed(int64_t width, int64_t height, TextureFailure& failure);

// Writes the reason into failure; returns false, for the caller to return.
bool texture_failure(TextureFailure& failure, const char* format, ...) __attribute__((format(printf, 2, 3)));
