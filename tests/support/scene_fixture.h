#pragma once
// Test support: builds small scenes in code on the global scene and tears them down.
#include <initializer_list>

#include "core/scene.h"

// Releases every object of the global scene and restores the fresh-load defaults
// (512 x 512, max_recurs 2, ...), with a camera and the background object.
void reset_scene();

// After objects were added: allocate buffers at the scene's size, build the
// accelerator and update the camera, as a load does.
void finish_scene();

// The object number of the scene list's entry i: the object's objnum, or its face's for
// an entry that is a mesh's face.
int32_t object_number(size_t i);

// The record pixel_records holds for slot i (pixel (i mod width, i / width)), whole.
ShadeRecord stored_record(size_t slot);

class Sphere;
// A fresh side x side scene holding one grey sphere shaded by "general", seen from the
// origin along +z with up +y, finished. Returns the sphere.
Sphere* sphere_scene(int side, Vec3 pos, float radius);
