#pragma once
// The reader of the scene language: blocks of keywords between obj_start and obj_end.

struct Scene;

// Reads the file named by s.name and builds its primitives, lights and camera into s.
// Returns 1 when the text was read to its end, 0 when the file cannot be opened or a
// top-level line is not valid (what the blocks before it built stays).
int read_scene_file(Scene& s);
