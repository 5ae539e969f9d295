/*
 * One constant table pairs each word with its shader function, and the lookups by word, the
 * reverse lookup and the name list all read it. A new entry is therefore found, named and listed
 * without further code, as long as the joined names still fit kShaderNamesSize.
 */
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

}  // namespace

ShaderFn find_shader(const char* word) {
    // A null word counts as unknown and never reaches the table search.
    if (!word) return nullptr;
    const NameEntry<ShaderFn>* entry = find_name<LetterCase::kAny>(kShaders, word);
    return entry ? entry->value : nullptr;
}

ShaderFn shader_lookup(const char* word) {
    if (words_equal(word, "?")) {
        char names[kShaderNamesSize];
        list_shader_names(names, sizeof names);
        debug_log(4, "surface shaders:\n   %s\n", names);
    }
    // "?" is no word of the table, so after the listing it ends up with general too.
    const ShaderFn shader = find_shader(word);
    return shader ? shader : general;
}

void list_shader_names(char* out, size_t size) { list_names(kShaders, out, size); }

// Gives the table's word, not the function's identifier: normal_shader comes back as "normal".
const char* shader_name(ShaderFn shader) { return word_of(kShaders, shader); }
