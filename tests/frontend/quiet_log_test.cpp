/*
 * Feeds sample log messages to is_warning_or_error and checks which ones count as a warning, an
 * error or a refusal. The function gets the message text alone, without a log level, so the
 * wording has to decide. The table puts messages to keep first and ordinary reports and answers
 * after them.
 */
#include "frontend/quiet_log.h"

#include <gtest/gtest.h>

namespace {

// Messages as the program logs them: the warnings and errors, and what looks near them.
TEST(QuietLog, WarningsErrorsAndRefusalsPassTheReportAndAnswersDoNot) {
    // Some pairs differ by little: "remove_post: slot 5 is empty" is kept while "removed slot 0
    // (greyscale)" is not, and "Error writing a.png" is kept while "saved /tmp/Error.bmp" is not,
    // so the word Error somewhere in the text is not enough. Lower-case "error" counts too, and an
    // empty message does not.
    const struct {
        const char* message;
        bool kept;
    } cases[] = {
        {"Error reading file: /x/a.orx\n", true},
        {"Error in scene code at line 9: bogus\n", true},
        {"Error writing a.png: No space left on device\n", true},
        {"Error- no frame of 9x8 to save\n", true},
        {"error setting up shader\n", true},
        {"Warning- frame 9000x16 is out of range, using 8192x14\n", true},
        {"unknown scene type: notes.txt\n", true},
        {"shader not found frob\n", true},
        {"no free post shader slot\n", true},
        {"width 0 refused: a frame side is 1 or more; width stays 16\n", true},
        {"set_scene: unknown key frob; nothing changed\n", true},
        {"radius means nothing for a plane: nothing changed\n", true},
        {"units changes nothing: the field of view is fixed\n", true},
        {"width 9000 is beyond the frame limit (8192 a side, 16777216 pixels): the frame is 8192x14\n", true},
        {"set_background: no shader named 'frob'; the sky stays as it is\n", true},
        {"unknown command: frob ('?' lists the commands)\n", true},
        {"unknown engine: frob; the engine stays. Engines:\n   normal, sub_sampler\n", true},
        {"unknown shader 'frob' at line 12 of a.orx, using general\n", true},
        {"radius 1e41 refused at line 5 of a.orx: not a finite number; radius stays 2\n", true},
        {"no objects in a.orx\n", true},
        {"usage: set_all_shaders <shader name> ('set_all_shaders ?' lists them)\n", true},
        {"remove_post: slot 5 is empty\n", true},
        {"convolve: a 3 x 3 matrix takes 9 values, 12 given\n", true},
        {"blur takes the blur size, a whole number of pixels, 0 or more\n", true},
        {"greyscale takes no options: '5 6 7' ignored\n", true},
        {"hilight 99: the scene has no object 99 (it has 7), so every pixel is darkened\n", true},
        {"removed slot 0 (greyscale)\n", false},
        {"skipped 3 lines of kinds g, s in a.obj\n", false},
        {"saved /tmp/Error.bmp\n", false},
        {"time:12\tfps:83.333\t\n", false},
        {"camera pos:", false},
        {"shader num: 0\n", false},
        {"Light[0], type[4-light] - ok\n", false},
        {"file type is: orx\n", false},
        {"16", false},
        {"", false},
    };
    // A mismatch prints its message and the loop goes on, so one run shows all the wrong rows.
    for (const auto& c : cases) EXPECT_EQ(is_warning_or_error(c.message), c.kept) << c.message;
}

}  // namespace
