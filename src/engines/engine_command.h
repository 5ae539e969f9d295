#pragma once
#include <memory>

#include "engines/render_engine.h"

// A new engine of the kind the word names (whole word, any letter case; `null` the base
// engine, which renders nothing), or nullptr for a word the table does not hold.
std::unique_ptr<RenderEngine> make_engine_named(const char* word);

// The `engine` console command: replaces current_engine by name.
// args: the rest of the line after the word; split in place. Returns the engine word to
// echo, "unknown engine: WORD (engines: ...)" with the engine kept for a word that names
// none, or nullptr when there is no word (the command table answers "?" with the help).
const char* engine_command(char* args);
