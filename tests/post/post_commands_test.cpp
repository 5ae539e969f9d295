/*
 * Sends command lines such as add_post, remove_post and list_shaders to the post chain and
 * compares the exact text that comes back, along with the number of slots in use. A line goes
 * through run() when the captured log is what counts, and through dispatch() when the returned
 * text is. A few tests also fill the frame with one flat colour and run the chain, so that the
 * pixels show which filters ran and in what order. Slot numbers in the expected texts rely on the
 * chain being empty when a test starts.
 */
#include <string>

#include "post/post_shader.h"
#include "post_fixture.h"
#include "support/log_capture.h"

namespace {

class PostCommands : public PostFrame {
protected:
    // The base call makes the 5 x 5 frame and empties the chain, so the first add_post of a test
    // gets slot 0. The level is set after it, so that nothing done during the reset can change it
    // again.
    void SetUp() override {
        PostFrame::SetUp();
        debug_level = 4;  // the chain's messages are at level 4
    }
};

TEST_F(PostCommands, SlotsAreNumberedFromZeroAndAFreedSlotRunsFirst) {
    LogCapture capture;
    run("add_post greyscale");
    run("add_post convolve 1,1,{0.5}");
    EXPECT_EQ(capture.log(), "shader num: 0\nshader num: 1\n");
    capture.clear();
    // Through run() the answer of remove_post ends up in the log, ahead of the line that add_post
    // writes; the earlier clear() leaves just these two lines to compare.
    run("remove_post 0");
    run("add_post invert");
    EXPECT_EQ(capture.log(), "removed slot 0 (greyscale)\nshader num: 0\n");
    // invert (slot 0) before halving (slot 1): 100 -> 155 -> 77; the other way round gives 205.
    fill({100, 100, 100});
    run_post_chain();
    EXPECT_EQ(at(2, 2), (Rgb{77, 77, 77}));
}

// Each refusal says why before the chain's own "error setting up shader".
TEST_F(PostCommands, OptionsThatDoNotReadAddNothingAndSayWhy) {
    struct Case {
        const char* line;
        const char* message;
    };
    // These strings must outlive the table below, which keeps only their c_str() pointers.
    const std::string failed = "error setting up shader\n";
    const std::string blur = "blur takes the blur size, a whole number of pixels, 0 or more\n" + failed;
    const std::string hilight = "hilight takes an object number, a whole number\n" + failed;
    const std::string threshold = "bloom: the matrix is followed by a whole threshold and an alpha, e.g. ,200,0.5\n" + failed;
    const Case cases[] = {
        {"add_post blur", blur.c_str()},
        {"add_post blur x", blur.c_str()},
        {"add_post blur -1", blur.c_str()},
        {"add_post hilight", hilight.c_str()},
        {"add_post hilight 1.5", hilight.c_str()},
        {"add_post convolve", "convolve: the weights are columns,rows,{values}, e.g. 3,3,{0,-1,0,-1,5,-1,0,-1,0}\n"
                              "error setting up shader\n"},
        {"add_post convolve 3,3,{1,2}", "convolve: a 3 x 3 matrix takes 9 values, 2 given\nerror setting up shader\n"},
        {"add_post convolve 2,2,{1,2,3}", "convolve: a 2 x 2 matrix takes 4 values, 3 given\nerror setting up shader\n"},
        {"add_post convolve 3,3,{1,1,1,1,1,1,1,1,1,1,1,1}",
         "convolve: a 3 x 3 matrix takes 9 values, 12 given\nerror setting up shader\n"},
        {"add_post convolve 3,3,{1,1,1},{1,1,1},{1,1,1},{1}",
         "convolve: a 3 x 3 matrix takes 9 values, 10 given\nerror setting up shader\n"},
        {"add_post convolve 2,2,{1,x,3,4}", "convolve: value 2 of the matrix is not a number\nerror setting up shader\n"},
        {"add_post convolve 0,0,{}", "convolve: a 0 x 0 matrix has no weights\nerror setting up shader\n"},
        {"add_post convolve 2000,2000,{1}", "convolve: a matrix has at most 1000000 values\nerror setting up shader\n"},
        {"add_post bloom 3,3,{1},,", "bloom: a 3 x 3 matrix takes 9 values, 1 given\nerror setting up shader\n"},
        {"add_post bloom 3,3,{1,1,1,1,1,1,1,1,1,1,1,1},200,0.5",
         "bloom: a 3 x 3 matrix takes 9 values, 12 given\nerror setting up shader\n"},
        {"add_post bloom 1,1,{1},200", threshold.c_str()},
        {"add_post bloom 1,1,{1},200,x", threshold.c_str()},
        {"add_post bloom 1,1,{1} ,200,0.5", threshold.c_str()},
        {"add_post sparkle 3", "shader not found sparkle\n"},
        {"add_post", ""},
    };
    // A new capture for each case keeps earlier messages out of the comparison. The chain is not
    // emptied between cases, so a line that wrongly took a slot would fail the count for the cases
    // after it too.
    for (const Case& c : cases) {
        LogCapture capture;
        run(c.line);
        EXPECT_EQ(capture.log(), c.message) << c.line;
        EXPECT_EQ(occupied_slots(), 0) << c.line;
    }
}

// Taken, with a line about what was not as it should be.
TEST_F(PostCommands, OddButUsableOptionsAreTakenWithAWord) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"add_post greyscale 5 6 7", "greyscale takes no options: '5 6 7' ignored\nshader num: 0\n"},
        {"add_post reproj 0.5", "reproj takes no options: '0.5' ignored\nshader num: 0\n"},
        {"add_post hilight 99", "hilight 99: the scene has no object 99 (it has 0), so every pixel is darkened\n"
                                "shader num: 0\n"},
        {"add_post Greyscale", "shader num: 0\n"},
        {"add_post convolve 3,3,{1,1,1},{1,1,1},{1,1,1}", "shader num: 0\n"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        run(c.line);
        EXPECT_EQ(capture.log(), c.message) << c.line;
        EXPECT_EQ(occupied_slots(), 1) << c.line;
        // Every expected text ends in slot 0, so the slot has to be freed before the next case;
        // otherwise that one would report number 1 and the count would be 2.
        release_post_slots();
    }
}

TEST_F(PostCommands, HelpTexts) {
    EXPECT_EQ(dispatch("add_post ?"),
              "Add a post process shader\nusage: add_post <name> [options...]\nuse: 'add_post <name> ?' for options\n"
              "use 'list_shaders' for a list of shaders\n\n");
    EXPECT_EQ(dispatch("add_post blur ?"), "options:\n   blur <int blursize>\n");
    EXPECT_EQ(dispatch("add_post bloom ?"), "options:\n   bloom <matrix convolve>,<int threshold>,<float alpha>, "
                                             "no blanks, e.g. 3,3,{1,1,1,1,1,1,1,1,1},200,0.5\n");
    EXPECT_EQ(dispatch("add_post greyscale ?"), "greyscale has no options\n");
    EXPECT_EQ(dispatch("add_post reproj ?"), "reproj has no options\n");
    EXPECT_EQ(dispatch("add_post reproj_blur ?"), "reproj_blur has no options\n");
    EXPECT_EQ(dispatch("add_post blend ?"), "blend has no options\n");
    // Asking for help must not take a slot, even for filters that would run without options.
    EXPECT_EQ(occupied_slots(), 0);
}

TEST_F(PostCommands, ListShadersLogsTheKindsInRegistryOrder) {
    LogCapture capture;
    // The names go to the log and the command returns no text, which dispatch() shows as "(null)".
    // The list is compared whole, so adding or reordering a kind means changing it here.
    EXPECT_EQ(dispatch("list_shaders"), "(null)");
    EXPECT_EQ(capture.log(), "hilight\ngreyscale\ninvert\nblur\nconvolve\nbloom\nblend\nreproj\nreproj_blur\n");
}

TEST_F(PostCommands, RemovePostTakesOnlyAnOccupiedSlotNumberAndSaysWhatItDid) {
    // Slot 0 is occupied on purpose: if "x" or "0x" were read as 0, invert would be removed and
    // both the answer and the count after the loop would differ. The answers repeat the number as
    // typed, even 99999999999, which does not fit in 32 bits.
    run("add_post invert");
    const struct {
        const char* line;
        const char* answer;
    } refusals[] = {
        {"remove_post 20", "remove_post: no slot 20 (slots are 0 to 19)\n"},
        {"remove_post -1", "remove_post: no slot -1 (slots are 0 to 19)\n"},
        {"remove_post 99999999999", "remove_post: no slot 99999999999 (slots are 0 to 19)\n"},
        {"remove_post x", "remove_post: no slot x (slots are 0 to 19)\n"},
        {"remove_post 0x", "remove_post: no slot 0x (slots are 0 to 19)\n"},
        {"remove_post", "usage: remove_post <slot>, the number add_post gave\n"},
        {"remove_post 1", "remove_post: slot 1 is empty\n"},
    };
    for (const auto& r : refusals) EXPECT_EQ(dispatch(r.line), r.answer) << r.line;
    EXPECT_EQ(occupied_slots(), 1);
    EXPECT_EQ(dispatch("remove_post 0"), "removed slot 0 (invert)\n");
    EXPECT_EQ(dispatch("remove_post 0"), "remove_post: slot 0 is empty\n");
    EXPECT_EQ(occupied_slots(), 0);
}

TEST_F(PostCommands, TwentySlotsThenARefusalAndEverySlotRemovedTwice) {
    for (int i = 0; i < kPostSlots; ++i) run("add_post blur 1");
    // Capturing starts once the chain is full, so the twenty "shader num" lines stay out of the
    // log.
    LogCapture capture;
    run("add_post invert");
    EXPECT_EQ(capture.log(), "no free post shader slot\n");
    EXPECT_EQ(occupied_slots(), kPostSlots);
    fill({90, 90, 90});
    run_post_chain();  // twenty blurs of a flat frame stay flat
    // A corner pixel, where the blur window reaches past the frame. The match is exact, so losing
    // one level per pass would show as 70, and an invert that had replaced a blur would give about
    // 165.
    EXPECT_EQ(at(0, 4), (Rgb{90, 90, 90}));
    // The second pass names slots that are already empty, which must leave the count at 0 and the
    // chain able to take a new filter in slot 0.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kPostSlots; ++i) run("remove_post " + std::to_string(i));
    EXPECT_EQ(occupied_slots(), 0);
    run("add_post invert");
    EXPECT_TRUE(post_slots[0]);
}

}  // namespace
