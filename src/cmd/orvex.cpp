// orvex: renders a scene in a window, again and again, while the user flies the
// camera and types commands into the console.
#include <SDL.h>  // brings SDL's start-up glue on the platforms that need it

#include <cstdio>
#include <cstring>

#include "core/debug_log.h"
#include "core/scene_load.h"
#include "core/version.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/main_loop.h"
#include "frontend/sdl/window.h"

namespace {

const char kUsage[] =
    "usage: orvex [SCENE]\n"
    "  Renders SCENE (a .orx scene or a .obj model) in a window, again and again; without\n"
    "  SCENE, test.obj or else test.orx. Keys: w a s d space c fly, the left mouse button\n"
    "  orbits, ` opens the console (type ? for the commands), p saves a frame, Escape quits.\n"
    "  -h, --help     usage\n"
    "  --version      the version\n"
    "Without a display, orvex-render renders a scene to a file.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("orvex %s\n", kOrvexVersion);
        return 0;
    }
    start_up(clock_seed());
    keep_log_for_console();
    debug_log(2, "parsing the args\n");
    load_scene(parse_args(argc, argv));
    init_video();
    main_loop();
    return 0;
}
