// The console as a log sink and as a line editor with history.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "geometry/primitive.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/window.h"
#include "frontend/sdl/window_fixture.h"

namespace {

using ConsoleTest = WindowTest;

// Presses a key the given number of times and handles the events before it returns. Polling after
// every 64th press keeps a long run from piling up in SDL's event queue, which has a limited size.
void press(SDLKey sym, int times = 1) {
    for (int i = 0; i < times; ++i) {
        push_key(sym);
        if (i % 64 == 63) poll_events();
    }
    poll_events();
}

// Submits a line as a user would. The tests set console_visible first, so that the keys go to the
// console.
void enter_line(const char* text) {
    type_text(text);
    push_key(SDLK_RETURN, '\r');
    poll_events();
}

// Entry 0 is the new line and higher indexes are older ones. The pointer leads into the history
// itself, so look it up again after history_index moves.
const char* edited_line() { return input_history[history_index]; }

TEST_F(ConsoleTest, LogLinesAndStatusGoWhereTheirLevelSays) {
    // One message can hold several lines. The newest is at index 0, and the blank line between a
    // and b takes no row, or a would be at index 2.
    debug_log(4, "a\n\nb\n");
    EXPECT_STREQ(console_lines[0], "b");
    EXPECT_STREQ(console_lines[1], "a");
    EXPECT_STREQ(console_lines[2], "");

    debug_log(5, "time:%i\tfps:%.3f\t\n", 10, 100.0);
    // Level 5 goes to the status line, which keeps its tabs and newline, while console lines lose
    // theirs.
    EXPECT_STREQ(status_line, "time:10\tfps:100.000\t\n");
    debug_log(5, "Error reading file: %s\n", "x.orx");
    EXPECT_STREQ(status_line, "Error reading file: x.orx\n");  // replaced whole
    EXPECT_STREQ(console_lines[0], "b");

    debug_log(2, "dropped\n");
    EXPECT_STREQ(console_lines[0], "b");
}

TEST_F(ConsoleTest, KeepsTheNewestThirtyLinesEachCutTo499) {
    for (int i = 0; i < 35; ++i) debug_log(4, "line %i\n", i);
    EXPECT_STREQ(console_lines[0], "line 34");
    EXPECT_STREQ(console_lines[29], "line 5");

    std::string huge(6000, 'x');
    debug_log(4, "%s\n", huge.c_str());
    EXPECT_EQ(std::strlen(console_lines[0]), 499u);
    // The rest of the long line is dropped, not wrapped into a second row, so the line before it
    // moved by just one.
    EXPECT_STREQ(console_lines[1], "line 34");

    debug_log(5, "%s", huge.c_str());
    EXPECT_EQ(std::strlen(status_line), 499u);
}

TEST_F(ConsoleTest, TypedTextKeepsItsCaseAndBackspaceRemovesTheLastCharacter) {
    console_visible = true;
    type_text("Set_Scene");
    EXPECT_STREQ(edited_line(), "Set_Scene");
    EXPECT_EQ(input_cursor, 9);
    press(SDLK_BACKSPACE, 3);
    EXPECT_STREQ(edited_line(), "Set_Sc");
    // Six characters are left, so the last four presses meet an empty line and must leave the
    // cursor at 0.
    press(SDLK_BACKSPACE, 10);
    EXPECT_STREQ(edited_line(), "");
    EXPECT_EQ(input_cursor, 0);
}

TEST_F(ConsoleTest, AnInputLineStopsTakingCharactersAt499) {
    console_visible = true;
    // A marker in the next entry: characters past the limit must not spill into it.
    std::strcpy(input_history[1], "kept");
    type_text(std::string(600, 'q').c_str());
    EXPECT_EQ(input_cursor, 499);
    EXPECT_EQ(std::strlen(input_history[0]), 499u);
    EXPECT_STREQ(input_history[1], "kept");
    press(SDLK_BACKSPACE);
    // The backspace made room for one character: the first z lands at index 498 and the second is
    // refused.
    type_text("zz");
    EXPECT_EQ(input_history[0][498], 'z');
    EXPECT_EQ(input_cursor, 499);
}

TEST_F(ConsoleTest, EnterEchoesRunsAndPushesTheLineIntoTheHistory) {
    console_visible = true;
    enter_line("set_scene sub_dis 8");
    EXPECT_EQ(scene.sub_dis, 8);
    // The line shows once, then the command's answer.
    EXPECT_STREQ(console_lines[0], "8");
    EXPECT_STREQ(console_lines[1], "set_scene sub_dis 8");
    EXPECT_STRNE(console_lines[2], "set_scene sub_dis 8");
    // Return moves the line to entry 1 and leaves entry 0 empty for the next one.
    EXPECT_STREQ(input_history[1], "set_scene sub_dis 8");
    EXPECT_STREQ(input_history[0], "");
    EXPECT_EQ(input_cursor, 0);

    debug_level = 4;
    enter_line("bogus");
    EXPECT_STREQ(console_lines[0], "unknown command: bogus ('?' lists the commands)");
    EXPECT_STREQ(console_lines[1], "bogus");
    // The echo and the answer are two new rows, so the earlier answer moved from index 0 to 2.
    EXPECT_STREQ(console_lines[2], "8");
}

TEST_F(ConsoleTest, UpAndDownWalkTheHistoryAndEditEntriesInPlace) {
    console_visible = true;
    press(SDLK_UP);  // empty history: an empty line
    EXPECT_EQ(history_index, 1);
    EXPECT_EQ(input_cursor, 0);
    press(SDLK_DOWN);

    enter_line("one");
    enter_line("two");
    // The history is now "", "two", "one", so two steps up reach entry 2, with the cursor at the
    // end of its text.
    press(SDLK_UP, 2);
    EXPECT_STREQ(edited_line(), "one");
    EXPECT_EQ(input_cursor, 3);
    type_text("x");
    EXPECT_STREQ(input_history[2], "onex");
    // Return on an old entry pushes a copy to the front and leaves the edited original where it
    // was: "", "two", "onex" becomes "", "onex", "two", "onex".
    push_key(SDLK_RETURN, '\r');
    poll_events();
    EXPECT_STREQ(input_history[1], "onex");
    EXPECT_STREQ(input_history[2], "two");
    EXPECT_STREQ(input_history[3], "onex");
    EXPECT_EQ(history_index, 0);

    // The index stops at 9 and at 0 instead of wrapping round, and it walks over entries that were
    // never filled.
    press(SDLK_UP, 20);
    EXPECT_EQ(history_index, 9);
    press(SDLK_DOWN, 20);
    EXPECT_EQ(history_index, 0);

    enter_line("");  // an empty line is pushed too, and runs nothing
    EXPECT_STREQ(input_history[1], "");
    EXPECT_STREQ(input_history[2], "onex");
}

TEST_F(ConsoleTest, PageUpAndDownStopAtTheEnds) {
    console_visible = true;
    // With thirty lines kept, the furthest scroll is 29, the index of the oldest.
    press(SDLK_PAGEUP, 40);
    EXPECT_EQ(console_scroll, 29);
    // Nothing is checked here beyond getting through a frame at the furthest scroll.
    present_frame(video_surface);
    press(SDLK_PAGEDOWN, 40);
    EXPECT_EQ(console_scroll, 0);
}

TEST_F(ConsoleTest, BackquoteOpensAndClosesTheConsoleWithoutTypingIt) {
    Vec3 before = scene.camera->pos;
    push_key(SDLK_BACKQUOTE, '`');
    poll_events();
    EXPECT_TRUE(console_visible);
    type_text("W");
    EXPECT_STREQ(edited_line(), "W");
    // With the console open, W is text and must not move the camera.
    EXPECT_EQ(scene.camera->pos, before);
    push_key(SDLK_BACKQUOTE, '`');
    poll_events();
    EXPECT_FALSE(console_visible);
    // Closing keeps the unfinished line, and the second backquote is not added to it.
    EXPECT_STREQ(edited_line(), "W");
}

TEST_F(ConsoleTest, EscapeQuitsFromTheConsole) {
    console_visible = true;
    type_text("abc");
    push_key(SDLK_ESCAPE, 27);
    poll_events();
    EXPECT_FALSE(running);
    EXPECT_STREQ(edited_line(), "abc");
}

// Command words match in any letter case; a path keeps the case it was typed in.
TEST_F(ConsoleTest, WordsInAnyCaseReachTheirCommandAndPathsKeepTheirCase) {
    console_visible = true;
    enter_line("set_Primitive 0 radius 2");
    EXPECT_STREQ(input_history[1], "set_Primitive 0 radius 2");
    EXPECT_EQ(scene.primitives[0]->radius, 2.0f);
    // The radius differs from the one above, so this command has to take effect itself to pass.
    enter_line("SET_PRIMITIVE 0 Radius 3");
    EXPECT_EQ(scene.primitives[0]->radius, 3.0f);

    // The mixed-case file name makes the load fail on a case-sensitive file system if the path is
    // lowered along with the command word.
    const std::string path = testing::TempDir() + "WusonLike.orx";
    std::ofstream(path) << "obj_start\nobj_type sphere\npos 0 0 0\nradius 1\nobj_end\nobj_start\npos 3 0 0\nobj_end\n";
    enter_line(("Load " + path).c_str());
    EXPECT_STREQ(scene.name, path.c_str());
    // The second block gives no obj_type and still counts as an object.
    EXPECT_EQ(scene.primitives.size(), 2u);
    std::remove(path.c_str());
}

TEST_F(ConsoleTest, LoadOfAMissingFileKeepsTheSceneAndShowsTheReadersMessage) {
    size_t objects = scene.primitives.size();
    Vec3 eye = scene.camera->pos;
    console_visible = true;
    enter_line("load /nonexistent/nothere.orx");
    EXPECT_TRUE(running);
    ASSERT_NE(video_surface, nullptr);
    EXPECT_EQ(video_surface->w, 64);
    EXPECT_EQ(scene.primitives.size(), objects);
    EXPECT_EQ(scene.camera->pos, eye);
    // The frame buffer keeps its size too: 64 x 48 pixels with 3 values each, 9216 in all.
    EXPECT_EQ(scene.frame_image.size(), 64u * 48u * 3u);
    EXPECT_STREQ(console_lines[0], "Error reading file: /nonexistent/nothere.orx: No such file or directory");
    present_frame(video_surface);
}

TEST_F(ConsoleTest, WhatWasLoggedBeforeTheWindowOpenedIsInTheConsole) {
    // This has to come before the first message, since init_video later shows what was kept from
    // here on.
    keep_log_for_console();
    testing::internal::CaptureStdout();
    debug_log(4, "Error in scene code at line %i: %s\n", 3, "bogus");
    debug_log(5, "Error reading file: %s\n", "/nonexistent/scene.orx");
    debug_log(3, "render options\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error in scene code at line 3: bogus\nError reading file: /nonexistent/scene.orx\nrender options\n");
    init_video();
    // The welcome lines come after what the load said.
    EXPECT_STREQ(console_lines[3], "render options");
    // A level 5 message logged before the window opened gets a console row as well as the status
    // line.
    EXPECT_STREQ(console_lines[4], "Error reading file: /nonexistent/scene.orx");
    EXPECT_STREQ(console_lines[5], "Error in scene code at line 3: bogus");
    EXPECT_STREQ(status_line, "Error reading file: /nonexistent/scene.orx\n");
    debug_log(4, "later\n");  // the window's console sink from now on: nothing on standard output
    EXPECT_STREQ(console_lines[0], "later");
    // The frame-rate line does not replace the kept message before the console has shown it.
    debug_log(5, "time:%i\tfps:%.3f\t\n", 10, 100.0);
    EXPECT_STREQ(status_line, "Error reading file: /nonexistent/scene.orx\n");
}

// A failed load's error is its last word, after the set-up messages and over the warnings
// before it: the console's newest line and the status line when the window opens.
TEST_F(ConsoleTest, AFailedLoadEndsWithItsErrorInTheConsoleAndOnTheStatusLine) {
    const std::filesystem::path dir = testing::TempDir();
    // A folder with a scene's extension exists but cannot be read as a file, which gives a
    // different error from a missing path.
    std::filesystem::create_directory(dir / "orvex_adir.orx");
    const std::string bad = (dir / "orvex_bad_line.orx").string();
    std::ofstream(bad) << "obj_start\nobj_type sphere\nshader nosuchshader\nobj_end\nbogus\n";
    const struct {
        std::string path, error;
    } cases[] = {
        {(dir / "orvex_none.orx").string(), ": No such file or directory"},
        {(dir / "orvex_adir.orx").string(), ": Is a directory"},
        {bad, ""},
    };
    for (const auto& c : cases) {
        const std::string error =
            c.error.empty() ? "Error in scene code at line 5: bogus" : "Error reading file: " + c.path + c.error;
        keep_log_for_console();
        testing::internal::CaptureStdout();
        // Puts a warning on the status line first, so the load's error has something to replace.
        debug_log(5, "Warning- no scene given, trying test.obj...\n");
        EXPECT_FALSE(load_scene(c.path.c_str()));
        EXPECT_TRUE(testing::internal::GetCapturedStdout().ends_with(error + "\n")) << c.path;
        init_video();
        EXPECT_STREQ(console_lines[3], error.c_str());  // under the three welcome lines
        EXPECT_STREQ(status_line, (error + "\n").c_str());
        // Releases the status line, so that one case's error is not carried into the next.
        status_held = false;
    }
    std::filesystem::remove(dir / "orvex_adir.orx");
    std::filesystem::remove(bad);
}

}  // namespace
