#include "frontend/sdl/window.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debug_log.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/console_overlay.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/shown_frame.h"
#include "frontend/sdl/surface_pixels.h"
#include "post/post_shader.h"

SDL_Surface* video_surface = nullptr;
bool running = false;
bool console_visible = false;
bool mouse_look = false;

namespace {

// SDL's drivers that draw real pixels, in SDL's own order. Left to itself SDL falls back
// to the text-mode drivers (aalib, caca), which paint the picture into the terminal.
const char* const kGraphicalDrivers[] = {"x11", "dga", "fbcon", "directfb", "svgalib", "ggi"};

// Starts SDL's video on the first graphical driver that opens; false when none does.
bool start_graphical_video() {
    for (const char* driver : kGraphicalDrivers) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        bool started = SDL_Init(SDL_INIT_VIDEO) >= 0;
        unsetenv("SDL_VIDEODRIVER");
        if (started) return true;
    }
    return false;
}

// "orvex - NAME", NAME being the scene file without its folders.
void set_window_title() {
    const char* slash = std::strrchr(scene.name, '/');
    char title[kPathSize + 16];
    std::snprintf(title, sizeof title, "orvex - %s", slash ? slash + 1 : scene.name);
    SDL_WM_SetCaption(title, "orvex");
}

// The shown frame into the surface, the console over it when shown, then the window.
void draw_shown_frame(SDL_Surface* surface) {
    assert(surface);
    FrameExtent frame = frame_on_surface(surface);
    for (int y = 0; y < frame.rows; ++y) {
        uint32_t* row = surface_row(surface, y);
        for (int x = 0; x < frame.cols; ++x) {
            const uint8_t* p = shown_pixel(x, y);
            debug_log(1, "Copying Color @ %i, %i\n", x, y);
            debug_log(1, "%i\n", p[2]);
            debug_log(1, "Making Color\n");
            debug_log(1, "Making pointer\n");
            debug_log(1, "Setting Color\n");
            uint32_t mapped = SDL_MapRGB(surface->format, p[0], p[1], p[2]);
            row[x] = mapped;
            debug_log(1, "%x,%x,%x -- %x, %x\n", p[0], p[1], p[2], mapped, mapped);
        }
    }
    if (console_visible) draw_console_overlay(surface);
    SDL_UpdateRect(surface, 0, 0, 0, 0);
}

}  // namespace

void start_video() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    debug_log(2, "Initializing SDL\n");
    if (std::getenv("SDL_VIDEODRIVER")) {
        // The user chose the driver.
        if (SDL_Init(SDL_INIT_VIDEO) < 0) {
            std::fputs("Error initializing SDL\n", stderr);
            std::exit(1);
        }
    } else if (!start_graphical_video()) {
        std::fputs("orvex: no graphical display could be opened (is DISPLAY set to a running X server?); "
                   "orvex-render renders without one\n",
                   stderr);
        std::exit(1);
    }
    static bool quit_registered = false;
    if (!quit_registered) quit_registered = std::atexit(SDL_Quit) == 0;
}

int init_video() {
    start_video();
    // Held keys repeat after 500 ms, then every 30 ms: that keeps camera flight going.
    SDL_EnableKeyRepeat(500, 30);
    SDL_EnableUNICODE(1);
    debug_log(2, "Done with SDL Init\n");

    running = true;
    console_visible = false;
    mouse_look = false;
    input_cursor = 0;
    log_sink = console_log_sink;
    status_sink = status_log_sink;
    progress_hook = pump_and_present;
    window_reopen_hook = reopen_window;
    debug_log(4, "Welcome to orvex!\nType '?' for help\nUse PgUp and PgDn to scroll the console\n");
    open_window();
    return 1;
}

void open_window() {
    debug_log(2, "Initializing SDL window\n");
    // A frame of no pixels still gets a window; nothing of the frame is shown in it.
    video_surface = SDL_SetVideoMode(std::max(scene.width, 1), std::max(scene.height, 1), 32, 0);
    if (!video_surface) {
        std::fputs("Error setting video mode\n", stderr);
        std::exit(1);
    }
    // Without SDL_ANYFORMAT, SDL converts to the 32 bits asked for.
    assert(video_surface->format->BytesPerPixel == 4);
    forget_shown_frame();
    set_window_title();
}

void reopen_window() {
    video_surface = nullptr;
    open_window();
}

int present_frame(SDL_Surface* surface) {
    assert(surface);
    debug_log(1, "Copying buffer\n");
    show_whole_frame();
    draw_shown_frame(surface);
    debug_log(1, "Done copying buffer\n");
    return 1;
}

int pump_and_present(Scene&) {
    bool was_holding = hold_commands;
    hold_commands = true;
    // Other threads may be tracing: a camera move waits for the frame to end, and ends it.
    bool camera_moves = poll_events_in_frame();
    hold_commands = was_holding;
    stop_frame = !running || camera_moves;
    // Post filters make the frame shown only once the chain has run over it: until then
    // the last finished frame stays, with the console drawn over it so typing shows.
    if (!post_chain_active()) show_finished_rows();
    draw_shown_frame(video_surface);
    return 1;
}
