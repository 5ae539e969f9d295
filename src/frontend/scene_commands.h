#pragma once
// The settings commands. Each takes the argument text after the command word (cut in
// place) and returns the text to echo, or nullptr. A value that was refused, clamped or
// means nothing is answered with a line that says so and gives the value in force.

// set_scene <key> <value>: render settings, debug_level, interpolate; width and height
// re-allocate the frame buffers at once, within the frame limit. A value outside a key's
// range is refused with the range and the value in force. Echoes the value token.
const char* set_scene(char* args);
// set_camera <key> <value>: pos, look, up (also up_vector), each taken whole or not at all;
// then updates the camera. Echoes the value as typed.
const char* set_camera(char* args);
// set_Primitive <objnum> <key> <value>: radius (0 or more), pos, normal, shader of one
// primitive, for the kinds they mean something for; a geometry change rebuilds the
// accelerator. Echoes the value as typed.
const char* set_Primitive(char* args);
// set_background <name>: the background object takes the shader of that name (the sky
// every ray that leaves the scene sees); an unknown name changes nothing and says so.
// Echoes the name; "?" lists the names.
const char* set_background(char* args);
// set_all_shaders <name>: one surface shader for every object; an unknown name changes
// nothing and says so. Echoes the name; "?" lists the names.
const char* set_all_shaders(char* args);
// Frames the scene (camera_fit) with up +y, or +z for a model made z up; the default light
// of a scene without camera moves to the camera, its diffuse colour raised against the
// fall-off over the new distance.
void fit_view(bool z_up);
// fit [y|z]: fit_view, answered with the camera's new place.
const char* fit(char* args);
