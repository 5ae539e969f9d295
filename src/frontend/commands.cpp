#include "frontend/commands.h"

#include <cstdio>
#include <cstring>

#include "core/command_tokens.h"
#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "engines/engine_command.h"
#include "frontend/frame_save.h"
#include "frontend/object_list.h"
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

const char kSceneHelp[] =
    "Edit scene options\nusage: set_scene <key> <value>\n\t\nkeys:\n   sub_dis int   : distance between subsamples\n"
    "   sub_level int : min subsample distance\n   sub_var int   : subsamplematch variance\n"
    "   debug_level int  : debug- keep above 3\n   interpolate bool : enable interpolate\n"
    "   max_recurs int   : number of ray bounces\n\n";

const char kCameraHelp[] =
    "Edit camera options\nusage: set_camera <key> <value>\n\t\nkeys:\n   units int    : fov control\n"
    "   pos vector   : camera position\n   look vector  : camera look point\n   up_vector vector : up vector\n\n";

const char kPrimitiveHelp[] =
    "Edit individual Primitive settings\nusage: set_Primitive <objnum> <key> <value>\n\t\nkeys:\n"
    "   radius float : radius (spheres)\n   pos vector    : position\n   normal vector : normal vector\n"
    "   shader string : use '?' for list\n\n";

const char kBackgroundHelp[] = "usage: set_background <shader name>, e.g. mountains or back_black\n";

const char kEngineHelp[] =
    "Switch renderers\nusage: engine <engine>\n\t\nengines:\n   normal        : normal raytracer\n"
    "   sub_sampler   : subsampler\n   deferred      : subsampler, dererred shading\n"
    "   frameless     : frameless raytracing\n   frameless_sub : grid frameless subsampling\n"
    "   random_sub    : random frameless subsampling\n   super_sampler : super sampler\n"
    "   null          : no new rendering\n\n";

const char kAddPostHelp[] =
    "Add a post process shader\nusage: add_post <name> [options...]\nuse: 'add_post <name> ?' for options\n"
    "use 'list_shaders' for a list of shaders\n\n";

// Whole-line commands take their argument from a fixed position, cut to these lengths.
constexpr size_t kShaderNameMax = 20;
constexpr size_t kLoadPathMax = 255;

const char* general_help(char*) { return kGeneralHelp; }

// A command with a help text answers "?" as its first argument with it, and does not run.
const NameEntry<const char* (*)(char* args)> kCommands[] = {
    {"set_Primitive", set_Primitive, kPrimitiveHelp},
    {"set_primitive", set_Primitive, kPrimitiveHelp},  // the console lower-cases what is typed
    {"set_scene", set_scene, kSceneHelp},
    {"engine", engine_command, kEngineHelp},
    {"set_camera", set_camera, kCameraHelp},
    {"set_background", set_background, kBackgroundHelp},
    {"add_post", add_post, kAddPostHelp},
    {"remove_post", remove_post},
    {"list_shaders", list_shaders},
    {"list_objects", list_objects_command, kListObjectsHelp},
    {"?", general_help},
};

// Whether the first argument token is "?"; the text is not cut.
bool asks_help(const char* args) {
    args += std::strspn(args, kKeyDelims);
    return args[0] == '?' && std::strcspn(args, kKeyDelims) == 1;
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
    } else if (words_equal(line, "save_frame") || words_equal(line, "p")) {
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
    const auto* command = find_name(kCommands, word);
    if (!command) return nullptr;
    if (command->help && asks_help(args)) return command->help;
    return command->value(args);
}
