#pragma once
// One frame: clock, light animation, engine, post chain, frame-rate report.
#include <cstdint>

extern int32_t last_frame_ms;
extern int32_t frame_times[5];
extern float anim_speed;
extern uint32_t frame_index;  // frames stepped so far; seeds the per-row random streams
// When above 0, the frame clock advances by this many milliseconds per frame and the light
// animation steps by it, instead of following the measured time: seeded renders repeat.
extern int32_t fixed_frame_ms;

// Renders a frame with the current engine and runs the post chain over it, unless the
// engine's progress hook ended the frame early (stop_frame stays set then).
void frame_step();
void report_fps(int32_t ms);
