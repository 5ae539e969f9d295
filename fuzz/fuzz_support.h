#pragma once
// What every fuzz target shares: a quiet program state, a private working folder, a
// fresh scene for each input, and a tiny frame rendered from the result.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Once per process: start-up as main does, the log formatted into nothing, one render
// thread, frames capped at kFuzzFramePixels, and a private temporary working folder (so
// that save_frame and relative load paths stay inside it).
void fuzz_start_up();

inline constexpr int64_t kFuzzFramePixels = 16 * 16;

// Releases everything the previous input built and restores the start-up settings.
void fuzz_reset_scene();

// At the end of an input: frees what it built, down to the buffers' storage. An input that
// frees all it allocated spares libFuzzer a leak check after it.
void fuzz_release_scene();

// Writes the bytes as they are (no line-end translation) to a file of the working folder.
void fuzz_write_file(const char* name, std::string_view bytes);

inline constexpr int kFuzzRenderLights = 2;

// Renders a frame of at most one pixel with the current engine, one bounce (glossy
// samples included) and the first kFuzzRenderLights lights: whatever a reader or command
// left must trace without fault. Glossy surfaces under area lights cost up to 200 x 200
// shadow rays per light and bounce, so more would slow fuzzing down to a crawl.
void fuzz_render_small_frame();
