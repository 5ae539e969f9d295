/*
 * Checks where a message ends up for a given debug_level: the captured log, the captured status
 * text, standard output, or nowhere. One test sends levels 1 to 5 under several settings, the
 * other puts log_filter in front. Both change globals, so they save debug_level and put it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/debug_log.h"
#include "support/log_capture.h"

namespace {

struct Routing {
    int level_setting;
    std::string want_log, want_status, want_stdout;
};

void PrintTo(const Routing& r, std::ostream* os) { *os << "debug level " << r.level_setting; }

class DebugLogRouting : public ::testing::TestWithParam<Routing> {};

TEST_P(DebugLogRouting, LevelsReachTheirSinks) {
    const Routing& r = GetParam();
    LogCapture capture;
    int saved = debug_level;
    debug_level = r.level_setting;
    // The capture has to end before the expectations, since gtest prints its failures to standard
    // output too.
    testing::internal::CaptureStdout();
    for (int level = 1; level <= 5; ++level) debug_log(level, "%i", level);
    std::string out = testing::internal::GetCapturedStdout();
    debug_level = saved;
    EXPECT_EQ(capture.log(), r.want_log);
    EXPECT_EQ(capture.status(), r.want_status);
    EXPECT_EQ(out, r.want_stdout);
}

// A message passes when its level is at least the setting: at 3, levels 1 and 2 vanish, 3 and 4 go
// to the log and 5 to the status.
INSTANTIATE_TEST_SUITE_P(Levels, DebugLogRouting,
                         ::testing::Values(Routing{2, "", "", "12345"},  // everything to stdout
                                           Routing{3, "34", "5", ""},
                                           Routing{5, "", "5", ""},
                                           Routing{6, "", "", ""}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level_setting); });

// The filter sees the formatted text, and what it refuses reaches no sink, not even at the
// levels that write straight to standard output.
TEST(DebugLogFilter, ARefusedMessageReachesNoSinkAtAnyLevel) {
    const int saved = debug_level;
    log_filter = [](const char* text) { return text[0] == 'k'; };
    for (int setting : {2, 3}) {
        LogCapture capture;
        debug_level = setting;
        testing::internal::CaptureStdout();
        debug_log(4, "%s4", "k");
        debug_log(4, "%s4", "d");
        debug_log(5, "k5");
        debug_log(5, "d5");
        debug_log(2, "k2");
        const std::string out = testing::internal::GetCapturedStdout();
        // k2 shows up under setting 2 but not under 3, where its level is too low even though the
        // filter accepts it.
        EXPECT_EQ(capture.log() + "|" + capture.status() + "|" + out, setting == 2 ? "||k4k5k2" : "k4|k5|");
    }
    log_filter = nullptr;
    debug_level = saved;
}

}  // namespace
