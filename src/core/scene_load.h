#pragma once
#include <cstdint>

#include "core/frame_size.h"
// Start-up and the scene-load driver that every load goes through.

// The scene path from the command line, or the test.obj / test.orx fallback.
// Returns a pointer to a static 1000-character buffer.
const char* parse_args(int argc, char** argv);

// Reads a scene into the global scene and sets it up. Returns whether the reader succeeded;
// a type no reader takes (by extension, in any letter case) fails with "unknown scene type".
// The outermost load replaces the scene: once the file has been read, the objects of
// the earlier scene are released and objnums start from 0 again. Loads started by the
// file being read (`parse load`) add to the scene being read.
// Loads started by the file being read nest at most 4 deep and max_nested_loads in all;
// one beyond that is refused with a warning (false, the scene untouched).
bool load_scene(const char* path);

// As the `load` command runs it: a file of unknown type, or one that is not a readable
// regular file, is reported as load_scene's reader would and leaves the scene as it was.
// Then the window is re-opened.
bool reload_scene(const char* path);

// Frees everything the scene holds (objects, camera, accelerator, the frame buffers'
// memory) and the post chain's instances; the scene is then as a default-constructed one,
// without camera or background. Tests, benchmarks and fuzz targets start afresh with it.
void release_scene();

// Says why a file being loaded cannot be read, as a level-5 message. Within the outermost
// load the message waits until the scene is set up and is then logged last, so that it is
// what the window's status line and the console's last line show after a failed load.
void report_load_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 16 at start; programs that load scenes by the thousand lower it.
extern int max_nested_loads;

// Fits the frame size to the frame limit (a warning when it must), then makes the buffers.
void allocate_buffers();
void ensure_background();
void setup_scene();
// A new StackBVH over scene.primitives replaces scene.accelerator.
void rebuild_accelerator();

// Called after the frame size or a scene changed, to re-open the window at the new
// size. Null when there is no window.
extern void (*window_reopen_hook)();

// main's start-up steps before the scene is loaded: seed, engine, sinks and hooks, camera, post shaders.
void start_up(uint32_t seed);
uint32_t clock_seed();
