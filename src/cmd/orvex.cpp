// orvex: renders a scene in a window, again and again, while the user flies the
// camera and types commands into the console.
#include <SDL.h>  // brings SDL's start-up glue on the platforms that need it

#include "core/debug_log.h"
#include "core/scene_load.h"
#include "frontend/program_arguments.h"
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

int usage_error(const char* why, const char* arg) { return ::usage_error("orvex", why, arg, kUsage); }

// Reads the command line: at most one scene, -h, --help and --version. Returns -1 to go
// on, else the exit status.
int check_arguments(int argc, char** argv) {
    const char* scene_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (answers_help_or_version(arg, "orvex", kUsage)) return 0;
        if (arg[0] == '-') return usage_error("unknown option ", arg);
        if (scene_path) return usage_error("more than one scene: ", arg);
        scene_path = arg;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int status = check_arguments(argc, argv);
    if (status >= 0) return status;
    // Without a display the program says so and ends before anything is loaded.
    start_video();
    start_up(clock_seed());
    keep_log_for_console();
    debug_log(2, "parsing the args\n");
    // The scene, when given, is argv[1]: the arguments hold nothing else.
    load_scene(parse_args(argc, argv));
    init_video();
    main_loop();
    release_scene();
    return 0;
}
