// The scene language reader on a whole file, through the load driver as the program
// runs it: `parse` lines run their commands, and may load the file itself again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/scene_load.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_up();
    fuzz_reset_scene();
    fuzz_write_file("scene.orx", std::string_view(reinterpret_cast<const char*>(data), size));
    load_scene("scene.orx");
    fuzz_render_small_frame();
    fuzz_release_scene();
    return 0;
}
