#pragma once
// The window: SDL start-up, the video surface, and presenting the frame on it.
#include <SDL.h>

struct Scene;

extern SDL_Surface* video_surface;  // null until the window is opened
extern bool running;                // the main loop runs while it is set
extern bool console_visible;
extern bool mouse_look;             // set while the left mouse button is held

// Starts SDL's video without opening a window: on the driver SDL_VIDEODRIVER names when
// set, else on the first of SDL's graphical drivers that opens (never a text-mode one).
// When none starts, one line on standard error (naming orvex-render when no graphical
// display opens) and the program ends with exit code 1. Once started, does nothing.
void start_video();
// start_video, then routes the log into the console and opens the window. Returns 1; ends
// the program with exit code 1 when SDL or the window cannot be started.
int init_video();
// Opens the window at the scene's frame size.
void open_window();
// As open_window, after a load or a size change.
void reopen_window();

// Between frames: shows the finished frame (copies the whole of frame_image into the shown
// frame and that into the surface), draws the console when shown, updates the window.
// Returns 1.
int present_frame(SDL_Surface* surface);

// The progress hook of long renders: handles pending events (commands are held until the
// frame ends), then shows the rows the engine has finished, or, while post filters are in
// the chain, the last finished frame; the console is drawn over either. Sets stop_frame
// on Escape, or when a camera move waits: the frame ends early and the move is handled
// after it. Its argument is not used.
int pump_and_present(Scene& scene);
