#include "engines/engine_command.h"

#include <cstring>
#include <memory>

#include "core/scene.h"
#include "engines/deferred_engine.h"
#include "engines/frameless_engines.h"
#include "engines/normal_engine.h"
#include "engines/raster_engine.h"
#include "engines/sub_sampler.h"
#include "engines/super_sampler.h"

namespace {

struct EngineEntry {
    const char* word;
    std::unique_ptr<RenderEngine> (*make)();
};

template <typename Engine>
std::unique_ptr<RenderEngine> make_engine() {
    return std::make_unique<Engine>();
}

// In the order the command tests them. Words without an entry here (and `null`)
// leave the base engine, which renders nothing.
const EngineEntry kEngines[] = {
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

const char kEngineHelp[] =
    "Switch renderers\nusage: engine <engine>\n\t\nengines:\n   normal        : normal raytracer\n"
    "   sub_sampler   : subsampler\n   deferred      : subsampler, dererred shading\n"
    "   frameless     : frameless raytracing\n   frameless_sub : grid frameless subsampling\n"
    "   random_sub    : random frameless subsampling\n   super_sampler : super sampler\n"
    "   null          : no new rendering\n\n";

}  // namespace

std::unique_ptr<RenderEngine> make_engine_named(const char* word) {
    for (const EngineEntry& e : kEngines)
        if (std::strcmp(word, e.word) == 0) return e.make();
    return nullptr;
}

const char* engine_command(char* args) {
    char* save = nullptr;
    char* word = args ? strtok_r(args, " ,\"", &save) : nullptr;
    if (!word) return nullptr;
    if (std::strcmp(word, "?") == 0) return kEngineHelp;
    current_engine.reset();
    current_engine = make_engine_named(word);
    if (!current_engine) current_engine = std::make_unique<RenderEngine>();
    return word;
}
