/*
 * Drives the post chain with console command lines and checks the text they give, the slots they
 * occupy and the pixels the chain leaves. The fixture starts a test with an empty chain and a
 * black 5 x 5 frame. Messages of run() are read back from a LogCapture, while dispatch() hands
 * back the text a command returns, which is how the help texts are compared.
 */
#include <string>

#include "post/post_shader.h"
#include "post_fixture.h"
#include "support/log_capture.h"

namespace {

class PostCommands : public PostFrame {
protected:
    void SetUp() override {
        PostFrame::SetUp();
        debug_level = 4;  // the chain's messages are at level 4
    }
};

TEST_F(PostCommands, SlotsAreNumberedFromZeroAndAFreedSlotRunsFirst) {
    LogCapture capture;
    run("add_post greyscale");
    // A 1 x 1 matrix of 0.5 halves a channel and drops the fraction: 155 gives 77.5, stored as 77.
    run("add_post convolve 1,1,{0.5}");
    EXPECT_EQ(capture.log(), "shader num: 0\nshader num: 1\n");
    capture.clear();
    run("remove_post 0");
    run("add_post invert");
    EXPECT_EQ(capture.log(), "shader num: 0\n");
    // invert (slot 0) before halving (slot 1): 100 -> 155 -> 77; the other way round gives 205.
    fill({100, 100, 100});
    run_post_chain();
    EXPECT_EQ(at(2, 2), (Rgb{77, 77, 77}));
}

TEST_F(PostCommands, OptionsThatDoNotReadAddNothing) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Options may be missing, not numbers, out of range or too few: 3,3,{1,2} gives two weights
    // where nine are needed. An unknown name has a message of its own, and a bare add_post logs
    // nothing.
    const Case cases[] = {
        {"add_post blur", "error setting up shader\n"},
        {"add_post blur x", "error setting up shader\n"},
        {"add_post blur -1", "error setting up shader\n"},
        {"add_post hilight", "error setting up shader\n"},
        {"add_post hilight 1.5", "error setting up shader\n"},
        {"add_post convolve", "error setting up shader\n"},
        {"add_post convolve 3,3,{1,2}", "error setting up shader\n"},
        {"add_post convolve 2000,2000,{1}", "error setting up shader\n"},
        {"add_post bloom 3,3,{1},,", "error setting up shader\n"},
        {"add_post bloom 1,1,{1},200", "error setting up shader\n"},
        {"add_post bloom 1,1,{1},200,x", "error setting up shader\n"},
        {"add_post bloom 1,1,{1} ,200,0.5", "error setting up shader\n"},
        {"add_post sparkle 3", "shader not found sparkle\n"},
        {"add_post", ""},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a message cannot be mistaken for that of an earlier
        // line.
        LogCapture capture;
        run(c.line);
        EXPECT_EQ(capture.log(), c.message) << c.line;
        EXPECT_EQ(occupied_slots(), 0) << c.line;
    }
}

TEST_F(PostCommands, HelpTexts) {
    EXPECT_EQ(dispatch("add_post ?"),
              "Add a post process shader\nusage: add_post <name> [options...]\nuse: 'add_post <name> ?' for options\n"
              "use 'list_shaders' for a list of shaders\n\n");
    EXPECT_EQ(dispatch("add_post blur ?"), "options:\n   blur <int blursize>\n");
    EXPECT_EQ(dispatch("add_post bloom ?"), "options:\n   bloom <matrix convolve> <int threshold> <float alpha>\n");
    EXPECT_EQ(dispatch("add_post greyscale ?"), "greyscale has no options\n");
    EXPECT_EQ(occupied_slots(), 0);
}

TEST_F(PostCommands, ListShadersLogsTheKindsInRegistryOrder) {
    LogCapture capture;
    // The command returns no text, which dispatch() shows as "(null)"; the names go to the log.
    EXPECT_EQ(dispatch("list_shaders"), "(null)");
    EXPECT_EQ(capture.log(), "hilight\ngreyscale\ninvert\nblur\nconvolve\nbloom\nblend\nreproj\nreproj_blur\n");
}

TEST_F(PostCommands, RemovePostTakesOnlyAnOccupiedSlotNumber) {
    run("add_post invert");
    // Only slot 0 is occupied. 20 is one past the last slot, 1 is empty, and 0x begins with a
    // valid number but must not remove slot 0.
    for (const char* line : {"remove_post 20", "remove_post -1", "remove_post x", "remove_post", "remove_post 1",
                             "remove_post 0x"})
        run(line);
    EXPECT_EQ(occupied_slots(), 1);
    run("remove_post 0");
    run("remove_post 0");
    EXPECT_EQ(occupied_slots(), 0);
}

TEST_F(PostCommands, TwentySlotsThenARefusalAndEverySlotRemovedTwice) {
    for (int i = 0; i < kPostSlots; ++i) run("add_post blur 1");
    LogCapture capture;
    run("add_post invert");
    EXPECT_EQ(capture.log(), "no free post shader slot\n");
    EXPECT_EQ(occupied_slots(), kPostSlots);
    fill({90, 90, 90});
    run_post_chain();  // twenty blurs of a flat frame stay flat
    // A corner pixel, where part of the blur window lies outside the frame: it would darken if the
    // missing neighbours counted as black.
    EXPECT_EQ(at(0, 4), (Rgb{90, 90, 90}));
    // The second pass meets only empty slots and must change nothing; the next add then takes slot
    // 0.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kPostSlots; ++i) run("remove_post " + std::to_string(i));
    EXPECT_EQ(occupied_slots(), 0);
    run("add_post invert");
    EXPECT_TRUE(post_slots[0]);
}

}  // namespace
