#pragma once
// What every fuzz target shares: a quiet program state, a private working folder, a
// fresh scene for each input, and a tiny frame rendered from the result.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Once per process: start-up as main does, the log formatted into nothing, one render
// thread, frames capped at kFuzzFramePixels before any buffer is allocated, gloss and
// area-light samples, nested loads and model triangles capped, and a private working
// folder in memory-backed storage (so that save_frame and relative load paths stay
// inside it). The folder holds, for each of the types orx, obj and mtl, a directory
// adir.TYPE, a FIFO pipe.TYPE and a link zero.TYPE to /dev/zero, for inputs to name.
void fuzz_start_up();

inline constexpr int64_t kFuzzFramePixels = 16 * 16;
// A glossy surface under area lights costs gloss samples x shadow samples per light: at
// the full 200 x 200 one pixel took a quarter of a second under the sanitizers.
inline constexpr int kFuzzGlossSamples = 3;
inline constexpr int kFuzzShadowSamples = 8;
// Faces of thousands of corners and files of thousands of faces are common in the OBJ
// corpus: the tree build over their triangles was most of an input's time.
inline constexpr int64_t kFuzzModelTriangles = 64;
// Files that load themselves on many lines are common in the corpus: each nested load
// reads and sets up the scene again. One still runs every path of a nested load.
inline constexpr int kFuzzNestedLoads = 1;

// Releases everything the previous input built, the frames it saved too, and restores the
// start-up settings.
void fuzz_reset_scene();

// At the end of an input: frees what it built, down to the buffers' storage. An input that
// frees all it allocated spares libFuzzer a leak check after it.
void fuzz_release_scene();

// Writes the bytes as they are (no line-end translation) to a file of the working folder.
void fuzz_write_file(const char* name, std::string_view bytes);

inline constexpr int kFuzzRenderLights = 2;

// Renders a frame of at most one pixel with the current engine, one bounce (glossy
// samples included) and the first kFuzzRenderLights lights: whatever a reader or command
// left must trace without fault. Each area light multiplies the cost of a glossy
// surface, so more lights would slow fuzzing down.
void fuzz_render_small_frame();
