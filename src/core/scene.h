#pragma once
// The one global scene record: render settings, file names, frame buffers and contents.
#include <cstdint>
#include <vector>

#include "core/bounds3.h"
#include "core/pixel_records.h"

struct Camera;
class PrimitiveBase;
class StackBVH;
struct TriangleMesh;

inline constexpr int kMaxLights = 30;  // slots; the first null slot ends the list
inline constexpr int kPathSize = 1000;

// The render settings every scene starts from, before its file sets any.
inline constexpr int32_t kDefaultMaxRecurs = 2;
inline constexpr int32_t kDefaultSubDis = 16;
inline constexpr int32_t kDefaultSubVar = 30;
inline constexpr int32_t kDefaultSubLevel = 1;
inline constexpr int32_t kDefaultFrameSide = 512;  // width and height

struct Scene {
    int32_t clock_ms = 0;  // clock at the start of the current frame step
    int32_t max_recurs = kDefaultMaxRecurs;
    int32_t sub_dis = kDefaultSubDis;
    int32_t sub_var = kDefaultSubVar;
    int32_t sub_level = kDefaultSubLevel;
    int32_t width = kDefaultFrameSide;
    int32_t height = kDefaultFrameSide;
    int32_t light_count = 0;
    char name[kPathSize] = {};
    char outname[kPathSize] = {};

    // RGB bytes, 3 per pixel, row by row from the top. Post shaders may swap the images.
    std::vector<uint8_t> frame_image;
    std::vector<uint8_t> frame_scratch;
    std::vector<uint8_t> frame_extra;
    PixelRecords pixel_records;
    // The size the buffers were allocated for; width and height never exceed it while rendering.
    int32_t buffer_width = 0;
    int32_t buffer_height = 0;

    // Owned until a user's load replaces the scene, but for the entries that are a mesh's
    // faces (face_at): their records belong to the mesh, which meshes owns.
    std::vector<PrimitiveBase*> primitives;
    std::vector<TriangleMesh*> meshes;
    PrimitiveBase* lights[kMaxLights] = {};  // owned until the next load
    Camera* camera = nullptr;
    PrimitiveBase* background = nullptr;
    StackBVH* accelerator = nullptr;
    Bounds3 bounds;  // the accelerator's box as last built: empty without bounded objects
};

extern Scene scene;
extern int interpolate;  // sub-sampler interpolation switch, 1 at start

// Number of lights before the first null slot.
int light_list_length(const Scene& s);

// Frame size, recursion depth and sub-sampling back to the defaults above.
void reset_render_settings(Scene& s);

// Frees the frame buffers' memory, not only their contents; the buffer size becomes 0 x 0.
void release_buffers(Scene& s);
