#pragma once
// Texture images read from PNG, JPEG, TGA and BMP files, and the scene's cache of them.
#include <cstddef>
#include <cstdint>

#include "geometry/texture.h"
#include "geometry/texture_set.h"

// Images beyond these bounds are refused from their header, before they are decoded:
// more than kMaxTextureSide texels a side, or more than max_texture_bytes of RGB texels
// (3 bytes each). Files of more than kMaxTextureBytes are not read.
inline constexpr int32_t kMaxTextureSide = 16384;
inline constexpr uint64_t kMaxTextureBytes = uint64_t{256} << 20;
extern uint64_t max_texture_bytes;  // kMaxTextureBytes; the texture fuzz target lowers it

// Why an image was not read, for the warning.
struct TextureFailure {
    char text[160] = {};
};

// Decodes a PNG, JPEG, TGA or BMP image held in memory into texture (8-bit RGB: grey is
// spread over the three channels, alpha is dropped, 16-bit channels are cut to 8), the
// kind told by the first bytes (see image_decoders.h).
// Returns false, texture left as it was, when the bytes are no such image, a damaged one
// or one beyond the bounds; failure then says why.
bool decode_texture(const uint8_t* bytes, size_t size, Texture& texture, TextureFailure& failure);

// Reads the file at path and decodes it as decode_texture does. Only a regular file is
// opened (see open_regular_file); one that cannot be opened or read fails with the
// system's reason.
bool decode_texture_file(const char* path, Texture& texture, TextureFailure& failure);

// The index in set of the image at path: decoded on the first call for the path, found
// in set on every later one. -1 when it cannot be read; the first call then logs one
// level-5 warning, "texture 'PATH' WHAT_FOR not read: REASON; the material's colour is
// used" (what_for, such as "of material Skin in spider.mtl", and the path shown through
// printable), and later calls for the path log nothing.
int32_t load_texture(TextureSet& set, const char* path, const char* what_for);
