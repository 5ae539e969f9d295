// orvex: renders a scene in a window, again and again, while the user flies the
// camera and types commands into the console.
#include <SDL.h>  // brings SDL's start-up glue on the platforms that need it

#include "core/debug_log.h"
#include "core/scene_load.h"
#include "frontend/sdl/main_loop.h"
#include "frontend/sdl/window.h"

int main(int argc, char** argv) {
    start_up(clock_seed());
    debug_log(2, "parsing the args\n");
    load_scene(parse_args(argc, argv));
    init_video();
    main_loop();
    return 0;
}
