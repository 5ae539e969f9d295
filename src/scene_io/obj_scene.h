#pragma once
// The scene reader for OBJ files: turns a model's records into scene objects.
#include <cstdint>
#include <vector>

struct Scene;
struct Material;
class PrimitiveBase;

// Reads the OBJ file at path and adds its camera, triangles, spheres, disc lights and
// point lights to s, in that order. 0 when the file cannot be read (nothing is added).
// Triangles beyond max_model_triangles are left out with a warning.
int load_obj_scene(const char* path, Scene& s);

// The most triangles one OBJ file adds: as many as objects can be numbered at start;
// programs that load models by the thousand lower it.
extern int64_t max_model_triangles;

// Sets the colours, optical values and shader of a primitive or light from the material
// at index; an index that names no material gives the grey defaults.
void apply_material(PrimitiveBase& object, int32_t index, const std::vector<Material*>& materials);
