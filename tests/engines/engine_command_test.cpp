/*
 * Checks how the engine command reads its argument and what it leaves behind. Each table row
 * starts from a normal engine, passes one argument string to engine_command, then compares the
 * returned text and the kind of engine now current. The help test sends a whole command line
 * through dispatch_command instead. Both work on the global current_engine, so each installs its
 * own engine before acting.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/scene.h"
#include "engines/engine_command.h"
#include "engines/normal_engine.h"
#include "frontend/commands.h"

namespace {

// A null current_engine also gives false here, which is why WordRules checks separately that an
// engine is still there.
bool is_normal() { return dynamic_cast<NormalEngine*>(current_engine.get()) != nullptr; }

struct EngineWord {
    const char* name;  // the case as ctest lists it
    const char* args;
    const char* echo;  // nullptr: nothing returned
    bool normal_after;
};

// GoogleTest finds this overload by argument lookup and prints the argument string in its messages
// instead of the struct's raw bytes.
void PrintTo(const EngineWord& w, std::ostream* os) { *os << '"' << w.args << '"'; }

class EngineCommand : public ::testing::TestWithParam<EngineWord> {};

TEST_P(EngineCommand, WordRules) {
    current_engine = std::make_unique<NormalEngine>();
    // A local copy gives the command a writable buffer that lives until the result has been
    // compared.
    std::string line = GetParam().args;
    const char* result = engine_command(line.data());
    // A null echo demands a null pointer, so an empty string would fail; with an echo expected, a
    // null result fails the comparison without being read.
    if (GetParam().echo)
        ASSERT_STREQ(result, GetParam().echo);
    else
        EXPECT_EQ(result, nullptr);
    EXPECT_EQ(is_normal(), GetParam().normal_after);
    ASSERT_TRUE(current_engine);
}

// The last argument turns each row's name into the test name, so names must be unique and made of
// letters and digits. An accepted word comes back with its letters as typed: NORMAL returns
// NORMAL, not normal.
INSTANTIATE_TEST_SUITE_P(Words, EngineCommand,
                         ::testing::Values(EngineWord{"NoWord", "", nullptr, true},  // unchanged
                                           EngineWord{"Blanks", "  ", nullptr, true},
                                           EngineWord{"Normal", "normal", "normal", true},
                                           EngineWord{"Quoted", "\"normal\"", "normal", true},
                                           EngineWord{"CommaEnds", "normal,and more", "normal", true},
                                           EngineWord{"AnyCase", "NORMAL", "NORMAL", true},
                                           EngineWord{"Null", "null", "null", false},
                                           // An unknown word says so and keeps the engine.
                                           EngineWord{"Unknown", "bogus",
                                                      "unknown engine: bogus; the engine stays. Engines:\n   normal, "
                                                      "sub_sampler, deferred, frameless, frameless_sub, random_sub,\n"
                                                      "   super_sampler, ss, raster, null\n",
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineCommandHelp, ListsTheEnginesAndChangesNothing) {
    current_engine = std::make_unique<NormalEngine>();
    std::string line = "engine ?";
    std::string help = dispatch_command(line.data());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.rfind("Switch renderers\nusage: engine <engine>\n", 0), 0u);
    // The blanks around each word keep a short one from matching inside a longer one: frameless
    // followed by a space is not found in frameless_sub.
    for (const char* word : {"normal", "sub_sampler", "deferred", "frameless", "frameless_sub", "random_sub",
                             "super_sampler", "ss", "raster", "null"})
        EXPECT_NE(help.find(std::string("   ") + word + " "), std::string::npos) << word;
    EXPECT_NE(help.find("   null          : no new rendering\n\n"), std::string::npos);
    EXPECT_EQ(help.find("dererred"), std::string::npos);
    EXPECT_TRUE(is_normal());
}

}  // namespace
