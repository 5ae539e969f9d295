/*
 * Turns queued SDL events into camera moves, console input, picture saving and quitting. Between
 * frames, poll_events drains the queue through handle_event, which passes keys and buttons on to
 * handle_key and handle_mouse_button. While a frame is being traced, poll_events_in_frame
 * dispatches the same way but stops at the first event that moves_camera picks out, so the camera
 * stays put until poll_events runs. Handling one event can set console_visible or mouse_look,
 * which changes what the next one means, so events are judged one at a time in queue order.
 */
#include "frontend/sdl/input.h"

#include <cassert>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/scene.h"
#include "core/scene_bounds.h"
#include "frontend/frame_save.h"
#include "frontend/scene_commands.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/shown_frame.h"
#include "frontend/sdl/window.h"

namespace {

// A scene diagonal of 20 gives a move of 2 units for each key-down event, repeats of a held key
// included.
constexpr float kStepPerDiagonal = 0.1f;
constexpr float kWheelIn = 0.9f;
// Not the inverse of kWheelIn: one notch in and one out leave 0.9 * 1.1 = 0.99 of the distance.
constexpr float kWheelOut = 1.1f;

// The camera move of a flight key, or false for any other key.
bool flight_move(SDLKey sym, const Camera& c, float step, Vec3& move) {
    switch (sym) {
    case SDLK_w: move = c.lookV * step; return true;
    case SDLK_s: move = -(c.lookV * step); return true;
    case SDLK_a: move = c.horz * step; return true;
    case SDLK_d: move = -(c.horz * step); return true;
    case SDLK_SPACE: move = c.up * step; return true;
    case SDLK_c: move = -(c.up * step); return true;
    default: return false;
    }
}

// Moves the camera along the line through lookat, keeping its direction.
void scale_distance(Camera& c, float factor) { c.pos = c.lookat + (c.pos - c.lookat) * factor; }

// Dispatches one window event.
void handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        running = false;
        break;
    case SDL_MOUSEBUTTONDOWN:
        handle_mouse_button(event.button);
        break;
    case SDL_MOUSEBUTTONUP:
        mouse_look = false;
        break;
    case SDL_MOUSEMOTION:
        if (mouse_look) {
            const SDL_MouseMotionEvent& m = event.motion;
            debug_log(2, "mouse pos: %i,%i\n mouse rel: %i,%i\n", m.x, m.y, m.xrel, m.yrel);
            camera_orbit(static_cast<float>(m.xrel), static_cast<float>(m.yrel));
        }
        break;
    case SDL_KEYDOWN:
        handle_key(event.key);
        break;
    default:
        break;
    }
}

// Whether handling the event would move the camera.
bool moves_camera(const SDL_Event& event) {
    // Has to cover each event through which handle_event changes the camera: one left out would
    // move it in the middle of a trace.
    Vec3 unused;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        return event.button.button == SDL_BUTTON_WHEELUP || event.button.button == SDL_BUTTON_WHEELDOWN;
    case SDL_MOUSEMOTION:
        return mouse_look;
    case SDL_KEYDOWN:
        // With the console shown, keys go to its input line instead. A step of 0 will do, as just
        // the return value counts here.
        return !console_visible && (event.key.keysym.sym == SDLK_HOME ||
                                    flight_move(event.key.keysym.sym, *scene.camera, 0, unused));
    default:
        return false;
    }
}

}  // namespace

int poll_events() {
    run_held_command();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
    return 1;
}

bool poll_events_in_frame() {
    assert(scene.camera);
    // SDL_PeepEvents does not gather new input itself, so the queue is filled first.
    SDL_PumpEvents();
    SDL_Event event;
    // Peeking leaves the event queued; it is taken off only once it is known not to move the
    // camera. An empty queue or an error ends the loop.
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 1) {
        if (moves_camera(event)) return true;
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS);
        handle_event(event);
    }
    return false;
}

void handle_key(const SDL_KeyboardEvent& key) {
    assert(scene.accelerator && scene.camera);
    // A scene without bounded objects moves by the unit box's diagonal rather than not at all.
    float step = scene_diagonal(scene) * kStepPerDiagonal;
    SDLKey sym = key.keysym.sym;
    if (sym == SDLK_ESCAPE) running = false;  // from the console too
    if (console_visible) {
        handle_console_key(key);
        return;
    }
    Camera& c = *scene.camera;
    Vec3 move;
    if (flight_move(sym, c, step, move)) {
        c.pos += move;
        camera_follow(c);
    } else if (sym == SDLK_HOME) {
        fit_view(false);
    } else if (sym == SDLK_BACKQUOTE) {
        console_visible = true;
    } else if (sym == SDLK_p) {
        // During a frame the frame is still being written: the picture on screen is saved.
        if (hold_commands)
            save_shown_frame();
        else
            save_frame(scene);
    }
}

void handle_mouse_button(const SDL_MouseButtonEvent& button) {
    assert(scene.camera);
    switch (button.button) {
    case SDL_BUTTON_LEFT: mouse_look = true; break;
    case SDL_BUTTON_WHEELUP: scale_distance(*scene.camera, kWheelIn); break;
    case SDL_BUTTON_WHEELDOWN: scale_distance(*scene.camera, kWheelOut); break;
    default: break;
    }
}
