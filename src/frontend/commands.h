#pragma once
// The command interpreter: console lines and `parse` lines of scene files.

// Runs one command line (at most 499 characters) and logs its answer at level 4. The line
// is split in place.
void run_command(char* line);

// Runs a command; returns the text to log at level 4, or nullptr. For a first word that
// names no command the text says so ("unknown command: WORD ...").
const char* dispatch_command(char* line);

// Whether the line's first word names a command (in any letter case), or the line is
// empty; nothing runs.
bool names_a_command(const char* line);
