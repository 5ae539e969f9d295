#include "frontend/sdl/console.h"

#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/debug_log.h"
#include "frontend/commands.h"
#include "frontend/sdl/window.h"

char console_lines[kConsoleLines][kLineSize];
int console_scroll = 0;
char status_line[kLineSize];
bool status_held = false;
char input_history[kHistoryLines][kLineSize];
int history_index = 0;
int input_cursor = 0;
bool hold_commands = false;

namespace {

// A copy of its own, because entry 0 of the history is cleared and typed into again while the line
// waits.
char held_command[kLineSize];
bool command_held = false;

// The frame-rate line comes every frame: a held message gives way to later ones only
// once the console has shown it this long.
constexpr int32_t kKeptStatusMs = 5000;
// -1 means the console has not been seen with this message yet.
int32_t status_shown_since = -1;  // clock when the console first showed the held message

void copy_line(char* dst, const char* src) {
    size_t n = std::strlen(src);
    if (n > kLineSize - 1) n = kLineSize - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void enter_line() {
    // One line waits at most: a further Enter during the same render leaves its
    // text in the input line, to be entered again.
    if (hold_commands && command_held) return;
    char* edited = input_history[history_index];
    if (history_index != 0) std::memcpy(input_history[0], edited, kLineSize);
    std::memmove(input_history[1], input_history[0], (kHistoryLines - 1) * kLineSize);
    console_add_line(input_history[0]);
    if (hold_commands) {
        std::memcpy(held_command, input_history[0], kLineSize);
        command_held = true;
    } else {
        run_command(input_history[0]);  // splits entry 0; entry 1 keeps the line
    }
    input_cursor = 0;
    history_index = 0;
    std::memset(input_history[0], 0, kLineSize);
}

}  // namespace

void console_add_line(const char* text) {
    std::memmove(console_lines[1], console_lines[0], (kConsoleLines - 1) * kLineSize);
    copy_line(console_lines[0], text);
}

// Splits the message in its work buffer: "a\n\nb" adds a, then b as the newest, and skips the
// empty piece. A message beyond 4999 characters is cut.
void console_log_sink(const char* format, va_list args) {
    char work[kLogWorkSize];
    std::vsnprintf(work, sizeof work, format, args);
    for (char* piece = work; *piece;) {
        char* end = std::strchr(piece, '\n');
        if (end) *end = '\0';
        if (*piece) console_add_line(piece);
        if (!end) break;
        piece = end + 1;
    }
}

void status_log_sink(const char* format, va_list args) {
    if (status_held) {
        // The status line is drawn only with the console: the kept message stays until
        // the console has shown it for a while.
        if (!console_visible) return;
        int32_t now = clock_ms_now();
        // The time runs from the first message that arrives with the console visible. If that is
        // at 12000 ms, messages before 17000 are dropped and the first one from then on takes the
        // line. Hiding the console in between does not restart the count.
        if (status_shown_since < 0) status_shown_since = now;
        if (now - status_shown_since < kKeptStatusMs) return;
        status_held = false;
    }
    std::vsnprintf(status_line, sizeof status_line, format, args);
}

namespace {

void kept_log_sink(const char* format, va_list args) {
    // A sink that walks through a va_list leaves it unusable, so the second sink gets a copy made
    // beforehand.
    va_list for_console;
    va_copy(for_console, args);
    stdout_sink(format, args);
    console_log_sink(format, for_console);
    va_end(for_console);
}

void kept_status_sink(const char* format, va_list args) {
    va_list for_status, for_console;
    va_copy(for_status, args);
    va_copy(for_console, args);
    stdout_sink(format, args);
    status_held = false;  // the last kept message is the one that stays
    status_log_sink(format, for_status);
    status_held = true;
    status_shown_since = -1;
    console_log_sink(format, for_console);
    va_end(for_status);
    va_end(for_console);
}

}  // namespace

void keep_log_for_console() {
    log_sink = kept_log_sink;
    status_sink = kept_status_sink;
}

void handle_console_key(const SDL_KeyboardEvent& key) {
    char* edited = input_history[history_index];
    switch (key.keysym.sym) {
    case SDLK_PAGEDOWN:
        if (console_scroll > 0) --console_scroll;
        return;
    case SDLK_PAGEUP:
        if (console_scroll < kConsoleLines - 1) ++console_scroll;
        return;
    case SDLK_UP:
        if (history_index < kHistoryLines - 1) ++history_index;
        input_cursor = static_cast<int>(std::strlen(input_history[history_index]));
        return;
    case SDLK_DOWN:
        if (history_index > 0) --history_index;
        input_cursor = static_cast<int>(std::strlen(input_history[history_index]));
        return;
    case SDLK_BACKQUOTE:
        console_visible = false;
        return;
    default:
        break;
    }
    if (key.keysym.sym == SDLK_BACKSPACE || SDL_GetKeyState(nullptr)[SDLK_BACKSPACE]) {
        if (input_cursor > 0) --input_cursor;
        edited[input_cursor] = '\0';
    }
    if (key.keysym.sym == SDLK_RETURN) {
        enter_line();
        edited = input_history[history_index];
    }
    uint16_t ch = key.keysym.unicode;
    if (ch >= 32 && ch <= 126 && input_cursor < kLineSize - 1) {
        edited[input_cursor++] = static_cast<char>(ch);  // as typed: paths keep their case
        edited[input_cursor] = '\0';
    }
}

void run_held_command() {
    if (hold_commands || !command_held) return;
    // Cleared before the run, so a nested call finds nothing held and cannot run the line twice.
    command_held = false;
    run_command(held_command);
}
