// The command interpreter on a loaded small scene: each line of the input runs as one
// console line (at most 499 characters), then a small frame is rendered from whatever
// the commands left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/scene_load.h"
#include "frontend/commands.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kLineSize = 500;
constexpr int kMaxLines = 16;  // enough for any sequence that matters, bounded in time

// Every kind of object, a light of each kind, and a camera: the commands have something
// of each to act on. Loaded afresh for every input.
constexpr std::string_view kSmallScene =
    "obj_start\nobj_type camera\npos 0 1 -6\nlook 0 0 0\nup_vector 0 1 0\nwidth 8\nheight 8\n"
    "max_recurs 2\nobj_end\n"
    "obj_start\nobj_type sphere\nname ball\npos 0 0 0\nradius 1\ndiffuse 200 50 50\n"
    "specular 100 100 100\nspec_alpha 20\nobj_end\n"
    "obj_start\nobj_type plane\npos 0 -1 0\nnormal 0 1 0\nshader checker\nobj_end\n"
    "obj_start\nobj_type triangle\npos -2 0 1\nup_vector 2 0 1\nnormal 0 2 1\nobj_end\n"
    "obj_start\nobj_type cylinder\npos 2 0 0\nnormal 0 1 0\nradius 0.3\nobj_end\n"
    "obj_start\nobj_type disc\npos -2 0 0\nnormal 0 0 -1\nradius 0.5\nobj_end\n"
    "obj_start\nobj_type rectangle\npos 0 2 2\nnormal 0 0 -1\nup_vector 0 1 0\nradius 1\nobj_end\n"
    "obj_start\nobj_type line_segment\npos 1 1 1\nnormal 0 1 0\nradius 0.1\nobj_end\n"
    "obj_start\nobj_type light\npos 0 5 -5\ndiffuse 255 255 255\nobj_end\n"
    "obj_start\nobj_type light_infinite\npos 0 1 0\nobj_end\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start_up();
    fuzz_write_file("small.orx", kSmallScene);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_reset_scene();
    load_scene("small.orx");
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (int n = 0; n < kMaxLines && !input.empty(); ++n) {
        size_t end = std::min(input.find('\n'), input.size());
        char line[kLineSize] = {};
        std::memcpy(line, input.data(), std::min(end, kLineSize - 1));
        run_command(line);
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    fuzz_render_small_frame();
    fuzz_release_scene();
    return 0;
}
