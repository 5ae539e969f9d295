/*
 * Turns a line of text into a call through one table that pairs each command word with a handler
 * and, for some, a help text. run_command hands the line to dispatch_command, which cuts off the
 * first word, looks it up and either answers with the help text or passes the rest of the line to
 * the handler. Each handler returns the text to log, or nullptr when there is nothing further to
 * say, and run_command does the logging. names_a_command looks in the same table without running
 * anything, so a new entry there is known to both. Dispatching splits the line in place, so a
 * caller that needs it whole must use it first.
 */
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
#include "post/post_commands.h"

namespace {

// Lines of at most 64 characters: the console of a 512-pixel window shows 85.
const char kGeneralHelp[] =
    "commands ('COMMAND ?' for one's help; words in any letter case):\n"
    "   engine NAME            switch the render engine\n"
    "   set_scene KEY VALUE    frame size and render settings\n"
    "   set_camera KEY VALUE   camera position, look-at point, up\n"
    "   set_Primitive N KEY V  one object's radius, pos, normal, shader\n"
    "   set_all_shaders NAME   one surface shader for every object\n"
    "   set_background NAME    the sky's shader\n"
    "   add_post NAME [OPTS]   add a post-process filter\n"
    "   remove_post SLOT       remove the filter in a slot\n"
    "   list_shaders           the post-process filters\n"
    "   list_objects           the objects: number, kind, name, shader\n"
    "   fit [z]                frame the scene, up +y (or +z); also Home\n"
    "   load PATH              load another scene\n"
    "   save_frame, p          save the frame as a BMP\n"
    "   types                  how values are written\n";

const char kTypesHelp[] =
    "values:\n   int     : 1\n   float   : 0.5 (plain decimals: no hexadecimal, inf or nan)\n"
    "   vector3 : {1,2,3}\n   bool    : 0 or 1\n"
    "   matrix  : columns,rows,{values}, e.g. 3,3,{1,0,0,0,1,0,0,0,1}\n";

const char kSceneHelp[] =
    "Edit scene options\nusage: set_scene <key> <value>\n\t\nkeys:\n"
    "   width int        : frame width in pixels, 1 or more\n"
    "   height int       : frame height in pixels, 1 or more\n"
    "   max_recurs int   : number of ray bounces, 0 to 64\n"
    "   sub_dis int      : distance between subsamples, 1 or more\n"
    "   sub_level int    : min subsample distance, 0 or more\n"
    "   sub_var int      : subsample match variance, 0 or more\n"
    "   interpolate bool : enable interpolation\n"
    "   smooth bool      : models' vertex normals (0: flat facets)\n"
    "   debug_level int  : log threshold, 1 to 6 (keep above 3)\n\n";

const char kCameraHelp[] =
    "Edit camera options\nusage: set_camera <key> <value>\n\t\nkeys:\n"
    "   pos vector   : camera position\n   look vector  : camera look point\n"
    "   up vector    : up vector (also up_vector)\n"
    "   units int    : accepted; the field of view is fixed\n\n";

const char kPrimitiveHelp[] =
    "Edit individual Primitive settings\nusage: set_Primitive <objnum> <key> <value>\n\t\nkeys:\n"
    "   radius float  : radius, 0 or more (spheres, discs, cylinders)\n"
    "   pos vector    : position\n   normal vector : normal vector\n"
    "   shader name   : a surface shader ('?' lists them)\n\n";

const char kAddPostHelp[] =
    "Add a post process shader\nusage: add_post <name> [options...]\nuse: 'add_post <name> ?' for options\n"
    "use 'list_shaders' for a list of shaders\n\n";

const char kRemovePostHelp[] = "usage: remove_post <slot>: removes the filter add_post put in that slot\n";

// Has two ways out: dispatch_command answers "load ?" with it, and load itself returns it when no
// path is given.
const char kLoadHelp[] =
    "usage: load <path>: replace the scene with a .orx or .obj file's\n"
    "(a 'parse load' line in a scene file adds that file's objects)\n";

const char kFitHelp[] =
    "usage: fit [y|z]: look at the centre of the scene along the view, from where it fills\n"
    "the view; up +y, or +z for a model made z up (also the Home key)\n";

const char kSaveHelp[] = "usage: save_frame (or p): save the frame as a BMP beside the scene\n";

// The command word ends at a blank or '('.
constexpr const char* kCommandDelims = " \t(";
// Room for the 499 characters run_command accepts and the terminating null.
constexpr size_t kLineSize = 500;  // a console line

// Whole-line arguments are cut to these lengths.
constexpr size_t kShaderNameMax = 20;
constexpr size_t kLoadPathMax = 255;

const char* general_help(char*) { return kGeneralHelp; }
// The arguments are ignored, so "types ?" prints the same text although its table entry carries no
// help.
const char* types_help(char*) { return kTypesHelp; }

// Its table entry has no help text, so a "?" reaches set_all_shaders as the name. The name lives
// in a local buffer, so the answer returned must not point into it.
const char* all_shaders(char* args) {
    char name[kShaderNameMax + 1];
    std::snprintf(name, sizeof name, "%s", args);
    return set_all_shaders(name);
}

const char* load(char* args) {
    char path[kLoadPathMax + 1];
    // Only leading blanks and tabs are skipped and the rest is taken as one path, so blanks inside
    // a path survive, as do trailing ones. Anything past 255 characters is dropped.
    std::snprintf(path, sizeof path, "%s", args + std::strspn(args, " \t"));
    if (path[0] == '\0') return kLoadHelp;
    reload_scene(path);
    return nullptr;
}

const char* save(char*) {
    // The result can be dropped because save_frame logs both the name it saved and the reason for
    // a failure.
    save_frame(scene);
    return nullptr;
}

// A command with a help text answers "?" as its first argument with it, and does not run;
// the others answer "?" themselves (their answer lists names that are known only then).
const NameEntry<const char* (*)(char* args)> kCommands[] = {
    {"set_Primitive", set_Primitive, kPrimitiveHelp},
    {"set_scene", set_scene, kSceneHelp},
    {"engine", engine_command},
    {"set_camera", set_camera, kCameraHelp},
    {"set_background", set_background},
    {"set_all_shaders", all_shaders},
    {"add_post", add_post, kAddPostHelp},
    {"remove_post", remove_post, kRemovePostHelp},
    {"list_shaders", list_shaders},
    {"fit", fit, kFitHelp},
    {"load", load, kLoadHelp},
    {"save_frame", save, kSaveHelp},
    {"p", save, kSaveHelp},
    {"types", types_help},
    {"list_objects", list_objects_command, kListObjectsHelp},
    {"?", general_help},
};

// Whether the first argument token is "?"; the text is not cut.
bool asks_help(const char* args) {
    args += std::strspn(args, kKeyDelims);
    // The token must be exactly one character long: "? radius" asks for help, while "?radius" is
    // an ordinary argument and goes to the handler.
    return args[0] == '?' && std::strcspn(args, kKeyDelims) == 1;
}

}  // namespace

void run_command(char* line) {
    if (const char* text = dispatch_command(line)) {
        // The console makes a line of every message; on standard output an echo needs
        // its own line break so that it does not run into the next message.
        size_t n = std::strlen(text);
        // The text is passed as an argument and not as the format, so a '%' in it is printed as it
        // stands. Testing n first keeps an empty answer from reading before its start; it logs a
        // bare line break.
        debug_log(4, n > 0 && text[n - 1] == '\n' ? "%s" : "%s\n", text);
    }
}

const char* dispatch_command(char* line) {
    char* args = nullptr;
    const char* word = cut_token(line, kCommandDelims, &args);
    // A line without a command word is no error: nothing runs and nothing is logged.
    if (!word) return nullptr;
    const auto* command = find_name<LetterCase::kAny>(kCommands, word);
    if (!command) {
        // Commands run on the main thread only: one buffer for the answer will do.
        static char unknown[100];
        // The word is cut to 40 characters so that the hint after it always fits: 17 + 40 + 26
        // characters and the null take 84 of the 100 bytes. The next unknown command overwrites
        // the text, so it must be used before then.
        std::snprintf(unknown, sizeof unknown, "unknown command: %.40s ('?' lists the commands)\n", word);
        return unknown;
    }
    if (command->help && asks_help(args)) return command->help;
    return command->value(args);
}

bool names_a_command(const char* line) {
    // Skips and stops at the same delimiters that dispatch_command cuts with, so "load(x" is
    // looked up as "load" in both.
    line += std::strspn(line, kCommandDelims);
    const size_t n = std::strcspn(line, kCommandDelims);
    if (n == 0) return true;  // an empty line runs nothing and asks for nothing
    // The word is copied because the line is const and the lookup needs a terminated string. A
    // word too long for the buffer is cut at 499 characters, still far longer than any name in the
    // table, so it cannot match by being cut.
    char word[kLineSize];
    std::snprintf(word, sizeof word, "%.*s", static_cast<int>(n), line);
    return find_name<LetterCase::kAny>(kCommands, word) != nullptr;
}
