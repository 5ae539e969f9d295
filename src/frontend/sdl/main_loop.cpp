#include "frontend/sdl/main_loop.h"

#include "core/debug_log.h"
#include "core/frame_step.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/window.h"
#include "post/post_shader.h"

void main_loop() {
    debug_log(1, "Displaying scene\n");
    while (running) {
        frame_step();
        poll_events();
        // A frame ended early has not been through the post chain: while filters run, the
        // window keeps the last finished frame.
        if (!(stop_frame && post_chain_active())) present_frame(video_surface);
    }
}
