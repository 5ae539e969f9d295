/*
 * Maps engine words to factory functions and replaces the global current_engine with a fresh
 * instance. A word that fails the lookup gets the base RenderEngine, so current_engine is not left
 * null by a command that names one.
 */
#include "engines/engine_command.h"

#include <memory>

#include "core/command_tokens.h"
#include "core/name_table.h"
#include "core/scene.h"
#include "engines/deferred_engine.h"
#include "engines/frameless_engines.h"
#include "engines/normal_engine.h"
#include "engines/raster_engine.h"
#include "engines/sub_sampler.h"
#include "engines/super_sampler.h"

namespace {

// Gives every engine type the same function signature, so the table can hold plain function
// pointers and build an engine only when its word is chosen.
template <typename Engine>
std::unique_ptr<RenderEngine> make_engine() {
    return std::make_unique<Engine>();
}

// In the order the command tests them. Words without an entry here (and `null`)
// leave the base engine, which renders nothing.
const NameEntry<std::unique_ptr<RenderEngine> (*)()> kEngines[] = {
    {"normal", make_engine<NormalEngine>},
    {"sub_sampler", make_engine<SubSampler>},
    {"deferred", make_engine<DeferredEngine>},
    {"frameless", make_engine<FramelessEngine>},
    {"frameless_sub", make_engine<FramelessSubEngine>},
    {"random_sub", make_engine<RandomSubEngine>},
    {"super_sampler", make_engine<SuperSampler>},
    {"ss", make_engine<SuperSampler>},
    {"raster", make_engine<RasterEngine>},
};

}  // namespace

std::unique_ptr<RenderEngine> make_engine_named(const char* word) {
    const auto* entry = find_name(kEngines, word);
    return entry ? entry->value() : nullptr;
}

const char* engine_command(char* args) {
    char* rest = nullptr;
    char* word = cut_token(args, kKeyDelims, &rest);
    // Without a word the running engine stays in place.
    if (!word) return nullptr;
    // Destroys the old engine before the new one is built, so the two never exist together.
    current_engine.reset();
    current_engine = make_engine_named(word);
    if (!current_engine) current_engine = std::make_unique<RenderEngine>();
    return word;
}
