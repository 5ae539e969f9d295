#pragma once
// The on-screen console: the log lines, the status line, the input line with its
// history, and the keys that edit them. All state is global and fixed in size.
#include <SDL.h>

#include <cstdarg>

inline constexpr int kConsoleLines = 30;
inline constexpr int kLineSize = 500;  // 499 characters and the terminator
inline constexpr int kHistoryLines = 10;
inline constexpr int kLogWorkSize = 5000;  // one formatted log message

extern char console_lines[kConsoleLines][kLineSize];  // entry 0 is the newest
extern int console_scroll;                            // 0 to 29; 0 shows the newest lines
extern char status_line[kLineSize];
// Set while a level-5 message kept from before the window opened holds the status line.
extern bool status_held;
// Entry 0 is the line being typed, entries 1 to 9 the entered lines, newest first.
extern char input_history[kHistoryLines][kLineSize];
extern int history_index;  // the entry shown and edited
extern int input_cursor;   // length of the edited entry

// Set while a render's progress call handles events: a line entered then is held
// back and run by run_held_command once the frame is complete, so that no command
// replaces the engine or the frame buffers in the middle of a render.
extern bool hold_commands;

// log_sink: each non-empty line of the message becomes a console line.
void console_log_sink(const char* format, va_list args);
// status_sink: the message replaces the status line (unless a kept one holds it).
void status_log_sink(const char* format, va_list args);
// Until the window opens, the log goes to standard output and into the console as well,
// so that what a load said is there when the console is first shown: every message
// becomes console lines, and a level-5 one also the status line, where the last one
// stays until the console has shown it for five seconds.
void keep_log_for_console();
// Adds one line as entry 0, cut to 499 characters; the oldest line is dropped.
void console_add_line(const char* text);

// A key-down event while the console is shown (Escape is handled before).
void handle_console_key(const SDL_KeyboardEvent& key);

// Runs the line held back during a render, if there is one and no render is running.
void run_held_command();
