#include "frontend/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int64_t kSecond = 1000000;

// What one draw at a given time writes after the reports before it.
struct Step {
    const char* what;  // the report, or nullptr for the end of the work
    int64_t done, total;
    int64_t report_us, draw_us;
    std::string drawn;
};

TEST(ProgressLine, ShowsWorkPastASecondWithHowFarAndTheTimeLeft) {
    const Step steps[] = {
        {"rendering", 0, 512, 0, kSecond / 2, ""},  // under a second: nothing
        {"rendering", 0, 512, 0, kSecond, "\rrendering: 0% (0 of 512)\r"},
        {"rendering", 256, 512, 2 * kSecond, 2 * kSecond, "\rrendering: 50% (256 of 512), 2 s left\r"},
        {"rendering", 384, 512, 3 * kSecond, 3 * kSecond, "\rrendering: 75% (384 of 512), 1 s left\r"},
        // The frame ends: the line is cleared.
        {"rendering", 512, 512, 4 * kSecond, 4 * kSecond, "\r" + std::string(37, ' ') + "\r"},
        {"rendering", 1, 100, 5 * kSecond, 15 * kSecond, "\rrendering: 1% (1 of 100), 16 min 30 s left\r"},
        // Work of unknown length shows its time so far, once it is past a second.
        {"reading the scene", 0, 0, 15 * kSecond, 15 * kSecond, "\r" + std::string(42, ' ') + "\r"},
        {"reading the scene", 0, 0, 15 * kSecond, 17 * kSecond, "\rreading the scene: 2 s\r"},
        {nullptr, 0, 0, 18 * kSecond, 18 * kSecond, "\r" + std::string(22, ' ') + "\r"},
        {nullptr, 0, 0, 19 * kSecond, 19 * kSecond, ""},
    };
    for (const Step& s : steps) {
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        ASSERT_NE(out, nullptr);
        progress_line_note(s.what, s.done, s.total, s.report_us);
        progress_line_draw(out, s.draw_us);
        std::fclose(out);
        EXPECT_EQ(std::string(buffer, size), s.drawn) << (s.what ? s.what : "(end)") << " at " << s.draw_us;
        std::free(buffer);
    }
}

}  // namespace
