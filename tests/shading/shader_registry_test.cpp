/*
 * Checks the lookup from shader words to shader functions by comparing the function pointers it
 * returns. One test walks a hand-kept table, so a newly registered shader is covered only once it
 * has a row there; the other reads the log to tell silent fallbacks from the listing that "?"
 * prints.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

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
    // A failed pointer comparison prints bare addresses, so the word is added to name the entry.
    for (const auto& entry : table) EXPECT_EQ(shader_lookup(entry.word), entry.shader) << entry.word;
}

TEST(ShadingRegistry, NamesMatchInAnyCaseAndUnknownWordsSilentlyYieldGeneral) {
    const int saved_level = debug_level;
    debug_level = 3;
    LogCapture capture;
    EXPECT_EQ(shader_lookup("Checker"), checker);
    EXPECT_EQ(shader_lookup("BACK_BLACK"), back_black);
    // Near misses show that the whole word must match: "gloss" is a prefix of a name, "normals"
    // runs past one, and "glossy " differs by a trailing space.
    for (const char* word : {"glossy ", "", "normals", "gloss"})
        EXPECT_EQ(shader_lookup(word), general) << '"' << word << '"';
    // Must come before the "?" lookup, which writes to the same capture.
    EXPECT_EQ(capture.log(), "");

    // "?" lists every name, in lines that fit the console.
    EXPECT_EQ(shader_lookup("?"), general);
    const std::string list = capture.log();
    // Finding the text at position 0 makes this a starts-with test.
    EXPECT_EQ(list.rfind("surface shaders:\n   general, lensfilter, ", 0), 0u) << list;
    EXPECT_NE(list.find(", glossy\n"), std::string::npos) << list;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    debug_level = saved_level;
}

}  // namespace
