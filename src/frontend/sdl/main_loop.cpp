/*
 * Renders, polls and presents in turn, reading video_surface afresh because a command may have
 * replaced it.
 */
#include "frontend/sdl/main_loop.h"

#include "core/debug_log.h"
#include "core/frame_step.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/window.h"

void main_loop() {
    debug_log(1, "Displaying scene\n");
    while (running) {
        frame_step();
        poll_events();
        present_frame(video_surface);
    }
}
