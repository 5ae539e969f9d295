#pragma once
// MTL material libraries: one Material per newmtl section.
#include <utility>

#include "core/vec3.h"
#include "scene_io/named_list.h"
#include "scene_io/texture_map.h"

struct Material {
    char name[256] = {};     // at most 255 characters; may keep the line's trailing LF
    TextureMap ambient_map;  // map_Ka
    TextureMap diffuse_map;  // map_Kd
    Color ka{0.2f, 0.2f, 0.2f};
    Color kd{0.8f, 0.8f, 0.8f};
    Color ks{1, 1, 1};
    float r = 0;
    float d = 1;
    float ns = 0;
    float sharpness = 1000;
    float ni = 1;
};

// Frees the materials of the list and empties it.
void free_materials(NamedList<Material>& materials);

// A list that owns its materials: they are freed with it, or passed on when it moves.
struct MaterialList : NamedList<Material> {
    MaterialList() = default;
    MaterialList(MaterialList&& other) noexcept : NamedList(std::move(other)) { named_list_clear(other); }
    MaterialList& operator=(MaterialList&& other) noexcept {
        if (this != &other) {
            free_materials(*this);
            NamedList::operator=(std::move(other));
            named_list_clear(other);
        }
        return *this;
    }
    ~MaterialList() { free_materials(*this); }
};

// Reads the library at path into materials, which starts afresh (the materials it held
// are freed). Returns 0, with a message on standard error, when the file cannot be
// opened; the list is then left as it was.
int read_mtl_file(const char* path, NamedList<Material>& materials);
