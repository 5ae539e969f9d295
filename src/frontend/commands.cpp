#include "frontend/commands.h"

#include <cstdio>
#include <cstring>

#include "core/command_tokens.h"
#include "core/debug_log.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "engines/engine_command.h"
#include "frontend/frame_save.h"
#include "frontend/scene_commands.h"
#include "geometry/primitive.h"
#include "post/post_commands.h"
#include "shading/shader_registry.h"

namespace {

const char kGeneralHelp[] =
    "Use 'command_name ?' for help. Some \ncommands take arguments, see 'types' \nfor input details.\n\t\n"
    "commands with help:\n   render\t  : change the render engine\n   set_scene  : global settings\n"
    "   set_camera : camera settings\n   set_Primitive : individual Primitive settings\n"
    "   add_post : add a post-process shader\n   set_all_shaders : set all Primitive shaders\n\t\n"
    "commands without help:\n   save_frame          : saves a frame to disk\n"
    "   remove_post <int> : removes a post shader\n   load <path>         : loads a new scene\n\t\n"
    "types :\n   int    : 1\n   float : 0.5\n  vector3 : {1,2,3}\n   bool   : 0 (can be 0 or 1)\n"
    "   matrix : 3,3,{1,0,0,0,1,0,0,0,1}\n"
    "set_background <name> : the sky's shader, '?' for help\n";

// Whole-line commands take their argument from a fixed position, cut to these lengths.
constexpr size_t kShaderNameMax = 20;
constexpr size_t kLoadPathMax = 255;

const char* general_help(char*) { return kGeneralHelp; }

struct Command {
    const char* word;
    const char* (*run)(char* args);
};

const Command kCommands[] = {
    {"set_Primitive", set_Primitive},
    {"set_primitive", set_Primitive},  // the console lower-cases what is typed
    {"set_scene", set_scene},
    {"engine", engine_command},
    {"set_camera", set_camera},
    {"set_background", set_background},
    {"add_post", add_post},
    {"remove_post", remove_post},
    {"list_shaders", list_shaders},
    {"?", general_help},
};

bool starts_with(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

void set_all_shaders(const char* name_text) {
    char name[kShaderNameMax + 1];
    std::snprintf(name, sizeof name, "%s", name_text);
    ShaderFn shader = shader_lookup(name);
    for (PrimitiveBase* p : scene.primitives) p->shader = shader;
}

void load(const char* path_text) {
    char path[kLoadPathMax + 1];
    std::snprintf(path, sizeof path, "%s", path_text);
    reload_scene(path);
}

}  // namespace

void run_command(char* line) {
    if (starts_with(line, "set_all_shaders ")) {
        set_all_shaders(line + std::strlen("set_all_shaders "));
    } else if (starts_with(line, "load ")) {
        load(line + std::strlen("load "));
    } else if (std::strcmp(line, "save_frame") == 0 || std::strcmp(line, "p") == 0) {
        save_frame(scene);
    } else if (const char* text = dispatch_command(line)) {
        // The console makes a line of every message; on standard output an echo needs
        // its own line break so that it does not run into the next message.
        size_t n = std::strlen(text);
        debug_log(4, n > 0 && text[n - 1] == '\n' ? "%s" : "%s\n", text);
    }
}

const char* dispatch_command(char* line) {
    char* args = nullptr;
    const char* word = cut_token(line, " \t(", &args);
    if (!word) return nullptr;
    for (const Command& c : kCommands)
        if (std::strcmp(word, c.word) == 0) return c.run(args);
    return nullptr;
}
