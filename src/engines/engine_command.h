#pragma once
// The `engine` console command: replaces current_engine by name.

// args: the rest of the line after the word; split in place. Returns the text to echo
// (the help, or the engine word), or nullptr.
const char* engine_command(char* args);
