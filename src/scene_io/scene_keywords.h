#pragma once
// The keywords of a scene-language block, the values they collect, and the object the
// end of a block makes from them.
#include <cstdint>

#include "core/shade_record.h"
#include "core/vec3.h"
#include "scene_io/text_file.h"

struct Scene;

// Block words and keyword values run across lines; `parse` takes the rest of a line.
inline constexpr Delimiters kWordDelimiters{" \t\n"};
inline constexpr Delimiters kLineDelimiters{"\n"};

inline constexpr int kNameLength = 16;

// The values the next object is made from. One set serves the whole file: a block
// starts with whatever earlier blocks left behind.
struct PendingValues {
    Vec3 pos, normal, look, up_vector;
    Color ambient, specular, diffuse;
    float trans = 0, refract = 0, glossy = 0, reflect = 0, radius = 0, spec_alpha = 0;
    int32_t no_shadow = 0;
    // The reader starts width and height from the frame size in force.
    int32_t width = 0, height = 0, max_recurs = 3, sub_dis = 16, sub_var = 10, sub_level = 1;
    int32_t kind = 0;  // a type code, kCamera, or 0 before any obj_type
    ShaderFn shader = nullptr;
    char name[kNameLength + 1] = {};
    // Whether the block being read gave `reflect`: a primitive takes reflect from its own
    // block only (0.5 otherwise), a light the value left by any earlier block.
    bool reflect_in_block = false;
};

// The text of the scene file being read: its words, its path, and the keyword whose
// values are being taken, for the messages that name file and line.
struct SceneText {
    SplitCursor words;
    const char* path = "";
    const char* keyword = "";
    int32_t keyword_line = 0;
};

// Runs the command of a `parse` line (at most 255 characters, split in place). Start-up
// sets the console's interpreter; while null, `parse` lines are read and run nothing.
extern void (*parse_command_hook)(char* line);

// When word is a keyword: takes its values from the text into pending (or runs its
// command) and returns true. A keyword whose values the text cuts off sets nothing. A
// value that cannot be taken (a number beyond the float range, a frame side below 1, a
// shader or kind no table has) is refused with a level-5 warning naming file and line,
// and the value in force stays (an unknown shader gives general).
bool apply_keyword(const char* word, SceneText& text, PendingValues& pending);

// Makes the block's object from pending: a primitive, a light, or the camera placement
// with the six render settings. Nothing before any obj_type. A primitive whose box is
// not finite is refused with a warning naming the block's last line.
void finish_block(const PendingValues& pending, Scene& s, const SceneText& text);
