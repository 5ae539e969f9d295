#include "shading/shader_registry.h"

#include "core/debug_log.h"
#include "core/name_table.h"
#include "shading/background_shaders.h"
#include "shading/diagnostic_shaders.h"
#include "shading/filter_shaders.h"
#include "shading/lighting.h"
#include "shading/material_shaders.h"
#include "shading/procedural_shaders.h"

namespace {

// In the order the words are tested.
constexpr NameEntry<ShaderFn> kShaders[] = {
    {"general", general},
    {"lensfilter", lensfilter},
    {"portalfilter", portalfilter},
    {"bwfilter", bwfilter},
    {"phong", phong},
    {"distance", distance},
    {"objnum", objnum},
    {"reflection", reflection},
    {"sinfilter", sinfilter},
    {"refraction", refraction},
    {"transparency", transparency},
    {"wave", wave},
    {"normal", normal_shader},
    {"rnormal", rnormal},
    {"wire", wire},
    {"mountains", mountains},
    {"gradiant", gradiant},
    {"back_black", back_black},
    {"purple_gradiant", purple_gradiant},
    {"checker", checker},
    {"shadow_cost", shadow_cost},
    {"glossy", glossy},
};

// The help text of "?", kept as it has always read.
constexpr const char* kHelpList =
    "general\nportalfilter\nphong\ndistance\nPrimitive\nsinfilter\nbackground\nwave\nnormal\n";

}  // namespace

ShaderFn find_shader(const char* word) {
    if (!word) return nullptr;
    const NameEntry<ShaderFn>* entry = find_name(kShaders, word);
    return entry ? entry->value : nullptr;
}

ShaderFn shader_lookup(const char* word) {
    if (words_equal(word, "?")) debug_log(4, "%s", kHelpList);
    const ShaderFn shader = find_shader(word);
    return shader ? shader : general;
}

const char* shader_name(ShaderFn shader) { return word_of(kShaders, shader); }
