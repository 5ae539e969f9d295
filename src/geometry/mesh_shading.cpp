/*
 * Holds the arrays that model faces share, samples their maps and weighs a face's corners at a
 * point.
 */
#include "geometry/mesh_shading.h"

#include <cmath>

MeshShading mesh_shading;
int32_t smooth_normals = 1;

void release_mesh_shading() { mesh_shading = MeshShading{}; }

Color sample_map(const MapUse& map_use, Uv uv) {
    const Texture& texture = mesh_shading.textures.texture(map_use.texture);
    return sample_texture(texture, uv.u * map_use.scale[0] + map_use.offset[0], uv.v * map_use.scale[1] + map_use.offset[1]);
}

Corners corner_weights(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, Vec3 p) {
    // Each term is signed, so p beyond an edge gives the opposite corner a negative weight; at p =
    // a, wb and wc vanish and the weights are 1, 0, 0.
    const float wa = dot(normal, cross(c - b, p - b));
    const float wb = dot(normal, cross(a - c, p - c));
    const float wc = dot(normal, cross(b - a, p - a));
    const float sum = wa + wb + wc;
    if (!(std::fabs(sum) > 0)) return {1.0f / 3, 1.0f / 3, 1.0f / 3};  // no area, or not finite
    return {wa / sum, wb / sum, wc / sum};
}
