// The OBJ reader with a material library: the input is an OBJ text, a line "--mtl--",
// then the text of model.mtl, the library an `mtllib model.mtl` line names. Without the
// separator the whole input is the OBJ text and no library file exists.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/scene_load.h"
#include "fuzz_support.h"

namespace {

constexpr std::string_view kSeparator = "\n--mtl--\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_up();
    fuzz_reset_scene();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find(kSeparator);
    fuzz_write_file("model.obj", input.substr(0, cut));
    if (cut == std::string_view::npos)
        std::remove("model.mtl");
    else
        fuzz_write_file("model.mtl", input.substr(cut + kSeparator.size()));
    load_scene("model.obj");
    fuzz_render_small_frame();
    fuzz_release_scene();
    return 0;
}
