#pragma once
// The command interpreter: console lines and `parse` lines of scene files.

// Runs one command line (at most 499 characters). The line is split in place.
void run_command(char* line);

// Runs a table command; returns the text to log at level 4, or nullptr.
const char* dispatch_command(char* line);
