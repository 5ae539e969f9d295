#pragma once
// The scene's objects by number, so that hilight and set_Primitive can name them.

struct Scene;

// One line an object, in number order: "NUMBER  KIND  NAME  SHADER\n", e.g.
// "3  sphere  glass_ball  refraction"; "-" for an object without a name and for a shader
// the registry has no name for. Each line goes to put_line.
void list_objects(const Scene& s, void (*put_line)(const char* line));

// The console command list_objects: the lines into the log at level 4.
const char* list_objects_command(char* args);
extern const char kListObjectsHelp[];
