#pragma once
// The one global scene record: render settings, file names, frame buffers and contents.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bounds3.h"
#include "shading/shade_record.h"

struct Camera;
class PrimitiveBase;
class StackBVH;
class RenderEngine;

inline constexpr int kMaxLights = 30;  // slots; the first null slot ends the list
inline constexpr int kPathSize = 1000;

struct Scene {
    int32_t clock_ms = 0;  // clock at the start of the current frame step
    int32_t max_recurs = 2;
    int32_t sub_dis = 16;
    int32_t sub_var = 30;
    int32_t sub_level = 1;
    int32_t width = 512;
    int32_t height = 512;
    int32_t light_count = 0;
    char name[kPathSize] = {};
    char outname[kPathSize] = {};

    // RGB bytes, 3 per pixel, row by row from the top. Post shaders may swap the images.
    std::vector<uint8_t> frame_image;
    std::vector<uint8_t> frame_scratch;
    std::vector<uint8_t> frame_extra;
    std::vector<ShadeRecord> pixel_records;
    std::vector<ShadeRecord> pixel_records_alt;
    // The size the buffers were allocated for; width and height never exceed it while rendering.
    int32_t buffer_width = 0;
    int32_t buffer_height = 0;

    std::vector<PrimitiveBase*> primitives;  // owned until a user's load replaces the scene
    PrimitiveBase* lights[kMaxLights] = {};  // owned until the next load
    Camera* camera = nullptr;
    PrimitiveBase* background = nullptr;
    StackBVH* accelerator = nullptr;
    Bounds3 bounds;  // the accelerator's box as last built: empty without bounded objects
};

extern Scene scene;
extern int interpolate;  // sub-sampler interpolation switch, 1 at start
extern std::unique_ptr<RenderEngine> current_engine;

// Number of lights before the first null slot.
int light_list_length(const Scene& s);
