#pragma once
// The texture maps of MTL materials (map_Kd, map_Ka): the image's path and how texture
// coordinates are moved onto it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// u' = u * scale[0] + offset[0], v' = v * scale[1] + offset[1]: the u and v of the map's
// -s and -o options (their w has no use on an image).
struct TextureMap {
    std::string path;  // a path the decoder opens; empty: no map
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
};

// Map lines longer than this (options and file name) are refused.
inline constexpr size_t kMaxMapText = 4096;

// Reads what follows a map keyword on its line: options, then the file name, which is
// the rest of the line (blanks inside it kept, around it dropped), or the text between
// two '"'. -s and -o take one to three numbers (those not given keep 1 and 0); the other
// options (-blendu, -blendv, -bm, -boost, -cc, -clamp, -imfchan, -mm, -t, -texres,
// -type) are skipped with their values, each with a message, and so is an unknown one
// with the numbers after it. The name is resolved by resolve_texture_path. Returns
// false, map left as it was, when the line names no file (or is longer than
// kMaxMapText); otherwise map is replaced, options included. Messages go to standard
// error, naming the library and the line.
bool read_texture_map(const char* keyword, std::string_view text, const char* library, int32_t line,
                      TextureMap& map);

// The path of the texture file name, as named in the library at path library:
// backslashes become '/' (Windows paths such as ".\wood.jpg"); a relative name is taken
// from the library's folder; "." parts and doubled '/' are dropped ("models/./wood.jpg"
// is "models/wood.jpg"), ".." parts kept.
std::string resolve_texture_path(const char* library, std::string_view name);
