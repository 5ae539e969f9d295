#pragma once
// What the faces of models share beyond their vertices: vertex normals, texture
// coordinates and vertex colours, kept once per model in shared arrays, the materials'
// texture images, and the face records that index them. A triangle that uses none of
// these has no record here and costs nothing.
#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "geometry/texture_set.h"

struct Uv {
    float u = 0, v = 0;
};

// A material's map as its faces use it: the image, and u' = u * scale + offset (v alike).
struct MapUse {
    int32_t texture = -1;  // into MeshShading::textures
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
};

// One triangle's corners in the shared arrays, corner a, b, c in the triangle's order;
// -1 where the model gives nothing for that corner.
struct FaceShading {
    int32_t normal[3] = {-1, -1, -1};  // into MeshShading::normals
    int32_t colour[3] = {-1, -1, -1};  // into MeshShading::colours
    int32_t uv[3] = {-1, -1, -1};      // into MeshShading::uvs
    int32_t diffuse_map = -1;          // into MeshShading::maps; -1: none
    int32_t ambient_map = -1;
    bool has_normals() const { return normal[0] >= 0 && normal[1] >= 0 && normal[2] >= 0; }
    bool has_colours() const { return colour[0] >= 0 && colour[1] >= 0 && colour[2] >= 0; }
    bool has_uvs() const { return uv[0] >= 0 && uv[1] >= 0 && uv[2] >= 0; }
};

struct MeshShading {
    std::vector<Vec3> normals;   // as the models give them (not normalised)
    std::vector<Color> colours;  // 0..1 a channel
    std::vector<Uv> uvs;
    std::vector<MapUse> maps;
    TextureSet textures;
    std::vector<FaceShading> faces;
};

// The colour (0..1 a channel) map_use's image shows at texture coordinates uv.
Color sample_map(const MapUse& map_use, Uv uv);

// The scene's models' shared arrays: filled by the model readers, emptied by the load that
// replaces the scene (release_mesh_shading).
extern MeshShading mesh_shading;

// set_scene smooth: 1 (at start) shades faces that give vertex normals with the normal
// interpolated across the face; 0 with their flat facet normal.
extern int32_t smooth_normals;

void release_mesh_shading();

// The weights of corners a, b, c at point p, by the areas of the triangles p makes with the
// edges, measured across normal (the face's unit normal): a point off the face's plane
// along the normal weighs as its foot. They sum to 1; all three are 1/3 for a face of no area.
struct Corners {
    float a, b, c;
};
Corners corner_weights(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, Vec3 p);
