/*
 * Switches the renderer by name. One table pairs each word with a function that builds its engine
 * and a help text, and the lookup, the help and the refusal all draw on it, so a new row serves
 * all three. engine_command cuts the first word from its arguments, builds the engine and only
 * then replaces current_engine, so an unknown word leaves the running one in place.
 */
#include "engines/engine_command.h"

#include <cstdio>
#include <memory>
#include <utility>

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

// Gives the engine classes makers of one function type, so the table can hold them as plain
// pointers and nothing is built until a maker is called.
template <typename Engine>
std::unique_ptr<RenderEngine> make_engine() {
    return std::make_unique<Engine>();
}

// In the order the command tests them; `null` is the base engine, which renders nothing.
const NameEntry<std::unique_ptr<RenderEngine> (*)()> kEngines[] = {
    {"normal", make_engine<NormalEngine>, "normal raytracer"},
    {"sub_sampler", make_engine<SubSampler>, "subsampler"},
    {"deferred", make_engine<DeferredEngine>, "subsampler, deferred shading"},
    {"frameless", make_engine<FramelessEngine>, "frameless raytracing"},
    {"frameless_sub", make_engine<FramelessSubEngine>, "grid frameless subsampling"},
    {"random_sub", make_engine<RandomSubEngine>, "random frameless subsampling"},
    {"super_sampler", make_engine<SuperSampler>, "super sampler"},
    {"ss", make_engine<SuperSampler>, "super sampler"},
    {"raster", make_engine<RasterEngine>, "triangle wireframe, no rays"},
    {"null", make_engine<RenderEngine>, "no new rendering"},
};

// "engine ?": every word of the table with what it selects.
const char* engine_help() {
    static char help[800];
    int at = std::snprintf(help, sizeof help, "Switch renderers\nusage: engine <engine>\n\t\nengines:\n");
    // snprintf returns the uncut length, so at is a valid offset only while the whole text fits
    // help; rows added to the table must keep it under 800 bytes.
    for (const auto& e : kEngines)
        at += std::snprintf(help + at, sizeof help - static_cast<size_t>(at), "   %-13s : %s\n", e.word, e.help);
    std::snprintf(help + at, sizeof help - static_cast<size_t>(at), "\n");
    return help;
}

}  // namespace

std::unique_ptr<RenderEngine> make_engine_named(const char* word) {
    const auto* entry = find_name<LetterCase::kAny>(kEngines, word);
    return entry ? entry->value() : nullptr;
}

const char* engine_command(char* args) {
    char* rest = nullptr;
    char* word = cut_token(args, kKeyDelims, &rest);
    if (!word) return nullptr;
    if (words_equal(word, "?")) return engine_help();
    std::unique_ptr<RenderEngine> engine = make_engine_named(word);
    if (!engine) {
        // Commands run on the main thread only: one buffer for the answer will do.
        static char refusal[300];
        char words[200];
        list_names(kEngines, words, sizeof words);
        // The cut to 40 characters makes this fit: 40 of the word, at most 199 of names and 49 of
        // fixed text stay below 300.
        std::snprintf(refusal, sizeof refusal, "unknown engine: %.40s; the engine stays. Engines:\n   %s\n", word, words);
        return refusal;
    }
    // The move destroys the earlier engine along with whatever it owned.
    current_engine = std::move(engine);
    return word;
}
