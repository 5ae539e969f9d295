#include "core/frame_step.h"

#include "core/clock.h"
#include "core/debug_log.h"
#include "core/scene.h"
#include "engines/render_engine.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh.h"
#include "post/post_shader.h"

int32_t last_frame_ms = 0;
int32_t frame_times[5] = {};
float anim_speed = 0;
uint32_t frame_index = 0;
int32_t fixed_frame_ms = 0;

namespace {

bool anim_speed_set = false;

// Moves the first light along y, back and forth over 1.2 times the scene's x extent.
void animate_first_light(int32_t step_ms) {
    PrimitiveBase* light = scene.lights[0];
    const StackBVH* bvh = scene.accelerator;
    // Without bounded objects there is no extent to sweep: the light stays put.
    if (!light || !bvh || !(bvh->bounds_min.x <= bvh->bounds_max.x)) return;
    float lo = bvh->bounds_min.x * 1.2f;
    float hi = bvh->bounds_max.x * 1.2f;
    if (!anim_speed_set) {
        anim_speed = (hi - lo) * 1e-4f;
        anim_speed_set = true;
    }
    if (light->pos.y > hi || light->pos.y < lo) anim_speed = -anim_speed;
    light->pos.y = light->pos.y + step_ms * anim_speed;
}

}  // namespace

void frame_step() {
    const bool fixed = fixed_frame_ms > 0;
    scene.clock_ms = fixed ? static_cast<int32_t>(frame_index * static_cast<uint32_t>(fixed_frame_ms)) : clock_ms_now();
    // The light moves by the previous frame's time: nothing on the first frame.
    animate_first_light(fixed ? (frame_index > 0 ? fixed_frame_ms : 0) : last_frame_ms);
    int64_t t2 = clock_us_now();
    stop_frame = false;
    if (current_engine) current_engine->render(scene);
    // A frame its progress hook ended early is no finished frame: filters would run over
    // rows of the last one again (an inversion inverted back).
    if (!stop_frame) run_post_chain();
    int64_t t3 = clock_us_now();
    last_frame_ms = static_cast<int32_t>((t3 - t2) / 1000);
    ++frame_index;
    report_fps(last_frame_ms);
}

void report_fps(int32_t ms) {
    int64_t sum = ms;
    for (int i = 0; i < 4; ++i) {
        frame_times[i] = frame_times[i + 1];
        sum += frame_times[i];
    }
    frame_times[4] = ms;
    int avg = static_cast<int>(sum * 0.2);
    // Below a millisecond there is no rate to divide out; only its bound is known.
    if (avg <= 0) {
        debug_log(5, "time:%i\tfps:>1000\t\n", avg);
        return;
    }
    float fps = 1000.0f / avg;
    debug_log(5, "time:%i\tfps:%.3f\t\n", avg, fps);
}
