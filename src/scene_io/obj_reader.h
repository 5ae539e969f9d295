#pragma once
// Wavefront OBJ files, with this system's own records sp, pl, p, lp, ld, lq and c, read
// into plain records. Indices in the records are 0-based, or -1 where they name nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/vec3.h"
#include "scene_io/mtl_reader.h"
#include "scene_io/record_arena.h"

inline constexpr int kMaxCorners = 8;

struct TexCoord {
    float u = 0, v = 0;
};

// One f line, of any number of corners: corner_count entries in each array, which live
// among the model's records.
struct ObjFace {
    int32_t* vertex = nullptr;
    int32_t* normal = nullptr;
    int32_t* tex = nullptr;
    int32_t corner_count = 0;
    int32_t material = -1;
};

// An sp or pl line.
struct ObjSphere {
    int32_t centre = -1;    // vertex
    int32_t normal_a = -1;  // its length is the radius
    int32_t normal_b = -1;
    int32_t tex[kMaxCorners];
    int32_t material = -1;
};

struct ObjPointLight {
    int32_t vertex = -1;
    int32_t material = -1;
};

struct ObjDiscLight {
    int32_t vertex = -1;
    int32_t normal = -1;
    int32_t material = -1;
};

struct ObjQuadLight {
    int32_t vertex[kMaxCorners];
    int32_t material = -1;
};

struct ObjCamera {
    int32_t position = -1;  // vertex
    int32_t look_at = -1;   // vertex
    int32_t up = -1;        // normal
};

// A model read from an OBJ file: each list in file order, the library's materials and the
// camera of the last c line, if any. Every record but the materials lives in records. The
// model owns all of it, frees it when it ends, and moves as one value.
struct ModelData {
    char library[501] = {};  // the mtllib name
    std::vector<Vec3*> vertices, normals;
    // Each vertex's colour (0..1 a channel) from v lines of six numbers: empty when the file
    // gives none, else as long as vertices up to the last coloured one (white for the rest).
    std::vector<Color> vertex_colours;
    std::vector<TexCoord*> tex_coords;
    std::vector<ObjFace*> faces;
    std::vector<ObjSphere*> spheres, planes;
    std::vector<ObjPointLight*> point_lights;
    std::vector<ObjQuadLight*> quad_lights;
    std::vector<ObjDiscLight*> disc_lights;
    MaterialList materials;
    std::optional<ObjCamera> camera;
    RecordArena records;
};

struct PathParts {
    std::string base, extension, directory;  // directory ends in its '/' or '\\'
};

// Splits at the last '/' (or, without one, the last '\\') and the last '.' after it.
PathParts split_path(const char* path);

// -1 for 0, count + index for a negative index, index - 1 for a positive one; -1 too
// for an index that names none of the count entries.
int32_t convert_index(int32_t index, int32_t count);

// Reads an OBJ file, and the library it names, into model, which starts afresh. 0 when
// the file cannot be opened (model stays empty). A big file is read in parts of about
// obj_part_bytes on all cores; the model, and the messages in their order, are those of
// reading it line by line.
int load_model(const char* path, ModelData& model);

extern size_t obj_part_bytes;  // 1 MiB; tests lower it
