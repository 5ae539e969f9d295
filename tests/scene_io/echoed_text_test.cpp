// File text echoed in messages reaches the terminal and the console escaped.
#include <gtest/gtest.h>

#include <string>

#include "core/printable.h"
#include "core/scene_load.h"
#include "scene_io/scene_io_fixture.h"
#include "support/log_capture.h"

namespace {

TEST(Printable, EscapesControlAndNonAsciiBytesAndCutsLongText) {
    // The limit counts bytes of the input, not of the result: kMaxShown escape bytes are shown
    // whole although each takes four characters, and one byte more is cut and marked with dots.
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"plain text ~!", "plain text ~!"},
        {"\x1b[2J\x07", "\\x1b[2J\\x07"},
        {"tab\there\r", "tab\\x09here\\x0d"},
        {"\x7f\x80\xff", "\\x7f\\x80\\xff"},
        {std::string(Printable::kMaxShown, '\x1b'), [] {
             std::string s;
             for (size_t i = 0; i < Printable::kMaxShown; ++i) s += "\\x1b";
             return s;
         }()},
        {std::string(Printable::kMaxShown + 1, 'a'), std::string(Printable::kMaxShown, 'a') + "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text.c_str()).text, c.shown);
}

class EchoedText : public SceneFiles {};

TEST_F(EchoedText, EveryReaderEchoesFileTextEscaped) {
    // A terminal that received these bytes raw would change its window title.
    const std::string esc = "\x1b]0;owned\x07";
    const std::string shown = "\\x1b]0;owned\\x07";
    // Reached through lib.obj, whose mtllib line makes the material reader echo the bad word.
    write("lib.mtl", "Kq" + esc + " 1\n");
    struct Case {
        std::string name, text;  // no text: the file is missing
    } cases[] = {
        {"bad.orx", "# fine\n" + esc + "\n"},
        {"bad.obj", "bogus" + esc + " 1 2\n"},
        {"lib.obj", "mtllib lib.mtl\n"},
        {"gone" + esc + ".orx", ""},
        {"gone" + esc + ".txt", ""},
    };
    for (const Case& c : cases) {
        // A missing file has the sequence in its name, so the message about the file must escape
        // it too.
        if (!c.text.empty()) write(c.name, c.text);
        LogCapture capture;
        debug_level = 3;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        load_scene((dir / c.name).string().c_str());
        const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr() +
                                capture.log() + capture.status();
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << c.name;
        // Without this check a reader that printed nothing at all would pass the one above.
        EXPECT_NE(out.find(shown), std::string::npos) << c.name << ": " << out;
    }
}

}  // namespace
