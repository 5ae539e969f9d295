/*
 * Keeps the images in a vector and maps each path to its image's position there, so an index stays
 * good until clear empties both.
 */
#include "geometry/texture_set.h"

#include <cassert>
#include <utility>

int32_t TextureSet::index_of(const char* path) const {
    const auto found = indices.find(path);
    return found == indices.end() ? -1 : found->second;
}

int32_t TextureSet::add(const char* path, Texture texture) {
    // Taken before the push, so it is the slot the texture lands in: 0 for the first.
    const int32_t index = count();
    [[maybe_unused]] const bool added = indices.emplace(path, index).second;
    assert(added);
    textures.push_back(std::move(texture));
    return index;
}

const Texture& TextureSet::texture(int32_t index) const {
    assert(index >= 0 && index < count());
    return textures[static_cast<size_t>(index)];
}

void TextureSet::clear() {
    // Swapped out rather than cleared, so that the memory goes too.
    std::vector<Texture>().swap(textures);
    std::unordered_map<std::string, int32_t>().swap(indices);
}
