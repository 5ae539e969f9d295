#pragma once
// The images of one scene, each held once under the path it was read from.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/texture.h"

// A load fills it (scene_io's load_texture decodes each path once, however many materials
// name it) and the scene releases it. An image that could not be read stays as an empty
// texture under its path, so that it is tried, and reported, once.
class TextureSet {
public:
    // The entry added under path, or -1 when there is none.
    int32_t index_of(const char* path) const;
    // Adds texture under path, which must not have an entry yet; returns its index.
    int32_t add(const char* path, Texture texture);
    // The texture of an index that add or index_of gave.
    const Texture& texture(int32_t index) const;
    int32_t count() const { return static_cast<int32_t>(textures.size()); }
    // Releases every image and path.
    void clear();

private:
    std::vector<Texture> textures;
    std::unordered_map<std::string, int32_t> indices;  // path -> index in textures
};
