#pragma once
// Keyboard and mouse: camera flight and orbit, the console toggle, saving, quitting.
#include <SDL.h>

// Handles every pending window event (after a line held back during a render). Returns 1.
int poll_events();
void handle_key(const SDL_KeyboardEvent& key);
void handle_mouse_button(const SDL_MouseButtonEvent& button);
