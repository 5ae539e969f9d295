/*
 * Defines the global scene, and resets its settings or frees its buffers without touching its
 * objects.
 */
#include "core/scene.h"

Scene scene;
int interpolate = 1;

int light_list_length(const Scene& s) {
    // A light after a gap is not counted: slots a, null, b give 1.
    int n = 0;
    while (n < kMaxLights && s.lights[n]) ++n;
    return n;
}

void reset_render_settings(Scene& s) {
    s.max_recurs = kDefaultMaxRecurs;
    s.sub_dis = kDefaultSubDis;
    s.sub_var = kDefaultSubVar;
    s.sub_level = kDefaultSubLevel;
    s.width = s.height = kDefaultFrameSide;
}

void release_buffers(Scene& s) {
    for (auto* image : {&s.frame_image, &s.frame_scratch, &s.frame_extra}) std::vector<uint8_t>().swap(*image);
    s.pixel_records.release();
    s.buffer_width = s.buffer_height = 0;
}
