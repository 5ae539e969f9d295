#pragma once
// Keyboard and mouse: camera flight and orbit, the console toggle, saving, quitting.
#include <SDL.h>

// Handles every pending window event (after a line held back during a render). Returns 1.
int poll_events();
// Handles the pending events while a frame is being traced, up to the first one that would
// move the camera, which stays queued for poll_events; true when such an event waits. A
// command line entered meanwhile waits for the frame's end; p saves what the window shows.
bool poll_events_in_frame();
void handle_key(const SDL_KeyboardEvent& key);
void handle_mouse_button(const SDL_MouseButtonEvent& button);
