/*
 * Checks the lookup from shader words to shader functions by comparing function pointers. Known
 * words must give their own function, and other words fall back to general without logging, except
 * "?", which also logs a list of names.
 */
#include <gtest/gtest.h>

#include "core/debug_log.h"
#include "shading/background_shaders.h"
#include "shading/diagnostic_shaders.h"
#include "shading/filter_shaders.h"
#include "shading/lighting.h"
#include "shading/material_shaders.h"
#include "shading/procedural_shaders.h"
#include "shading/shader_registry.h"
#include "support/log_capture.h"

namespace {

TEST(ShadingRegistry, EveryWordYieldsItsOwnShader) {
    const struct {
        const char* word;
        ShaderFn shader;
    } table[] = {
        {"general", general},       {"lensfilter", lensfilter},
        {"portalfilter", portalfilter}, {"bwfilter", bwfilter},
        {"phong", phong},           {"distance", distance},
        {"objnum", objnum},         {"reflection", reflection},
        {"sinfilter", sinfilter},   {"refraction", refraction},
        {"transparency", transparency}, {"wave", wave},
        {"normal", normal_shader},  {"rnormal", rnormal},
        {"wire", wire},             {"mountains", mountains},
        {"gradiant", gradiant},     {"back_black", back_black},
        {"purple_gradiant", purple_gradiant}, {"checker", checker},
        {"shadow_cost", shadow_cost}, {"glossy", glossy},
    };
    for (const auto& entry : table) EXPECT_EQ(shader_lookup(entry.word), entry.shader) << entry.word;
}

TEST(ShadingRegistry, UnknownWordsSilentlyYieldGeneral) {
    const int saved_level = debug_level;
    debug_level = 3;
    LogCapture capture;
    // Near misses of real words: wrong case, a trailing blank, a letter too many, letters too few.
    // The match must be exact.
    for (const char* word : {"General", "glossy ", "", "normals", "gloss"})
        EXPECT_EQ(shader_lookup(word), general) << '"' << word << '"';
    // Read before the "?" lookup, which does write to the log.
    EXPECT_EQ(capture.log(), "");

    EXPECT_EQ(shader_lookup("?"), general);
    EXPECT_EQ(capture.log(), "general\nportalfilter\nphong\ndistance\nPrimitive\nsinfilter\nbackground\nwave\nnormal\n");
    // The level is global and would carry over into later tests. EXPECT failures don't end the
    // test, so this line is still reached.
    debug_level = saved_level;
}

}  // namespace
