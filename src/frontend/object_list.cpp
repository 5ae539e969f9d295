/*
 * Builds one text line per object of the scene and hands it to a callback, which for the console
 * command is the log.
 */
#include "frontend/object_list.h"

#include <cstdio>

#include "core/debug_log.h"
#include "core/printable.h"
#include "core/scene.h"
#include "geometry/primitive.h"
#include "shading/shader_registry.h"

namespace {

// A null word and an empty one both give the dash.
const char* or_dash(const char* word) { return word && word[0] ? word : "-"; }

// The line goes through "%s", so a percent sign in an object's name is not read as a format.
void log_line(const char* line) { debug_log(4, "%s", line); }

}  // namespace

const char kListObjectsHelp[] =
    "List the objects\nusage: list_objects\n\t\none line each: number, kind, name, shader\n"
    "(the number for set_Primitive and add_post hilight)\n\n";

void list_objects(const Scene& s, void (*put_line)(const char* line)) {
    for (size_t i = 0; i < s.primitives.size(); ++i) {
        const PrimitiveBase* p = s.primitives[i];
        // Room for the longest printable name, plus 128 for the number, kind and shader; snprintf
        // cuts what goes beyond.
        char line[128 + sizeof(Printable::text)];
        std::snprintf(line, sizeof line, "%zu  %s  %s  %s\n", i, or_dash(kind_word(p->type)),
                      or_dash(printable(p->name).text), or_dash(shader_name(p->shader)));
        put_line(line);
    }
}

const char* list_objects_command(char*) {
    list_objects(scene, log_line);
    return nullptr;
}
