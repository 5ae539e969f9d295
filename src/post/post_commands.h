#pragma once
// Command handlers of the post chain. Each takes the argument text after the command word
// (cut in place) and returns a text to log at level 4, or nullptr.

// "add_post <name> [options]": adds an instance; "add_post <name> ?" returns the kind's help.
// Options given to a filter that has none are ignored, with a line that says so.
const char* add_post(char* args);
// "remove_post <slot>": removes the instance in slot 0..19 ("removed slot N (NAME)"); a
// slot that is empty, out of range or no number is refused in words.
const char* remove_post(char* args);
// "list_shaders": logs the kinds in registry order.
const char* list_shaders(char* args);
