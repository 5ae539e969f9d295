// Presenting the frame, re-opening the window at a new size, the progress hook and
// the main loop.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/finished_rows.h"
#include "core/scene.h"
#include "engines/render_engine.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/main_loop.h"
#include "frontend/sdl/window.h"
#include "frontend/sdl/window_fixture.h"
#include "post/post_shader.h"

namespace {

using PresentTest = WindowTest;

Rgb pattern(int x, int y) { return {uint8_t(x * 7), uint8_t(y * 13 + 1), uint8_t(x ^ (y * 3))}; }

void fill_pattern() {
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) {
            Rgb c = pattern(x, y);
            uint8_t* p = &scene.frame_image[(static_cast<size_t>(y) * scene.width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
}

int mismatches_with_pattern(SDL_Surface* surface, int cols, int rows) {
    int n = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) n += !(surface_rgb(surface, x, y) == pattern(x, y));
    return n;
}

TEST_F(PresentTest, TheWindowShowsFrameImageExactly) {
    fill_pattern();
    present_frame(video_surface);
    EXPECT_EQ(mismatches_with_pattern(video_surface, 64, 48), 0);

    // Through the surface's own pixel format and pitch.
    SDL_Surface* bgr = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, 32, 0xFF, 0xFF00, 0xFF0000, 0);
    present_frame(bgr);
    EXPECT_EQ(mismatches_with_pattern(bgr, 64, 48), 0);
    SDL_FreeSurface(bgr);
}

TEST_F(PresentTest, OnlyTheOverlapOfFrameAndSurfaceIsCopied) {
    fill_pattern();
    SDL_Surface* big = SDL_CreateRGBSurface(SDL_SWSURFACE, 90, 70, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FillRect(big, nullptr, SDL_MapRGB(big->format, 1, 2, 3));
    present_frame(big);
    EXPECT_EQ(mismatches_with_pattern(big, 64, 48), 0);
    EXPECT_EQ(surface_rgb(big, 64, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(surface_rgb(big, 0, 48), (Rgb{1, 2, 3}));
    SDL_FreeSurface(big);

    // A frame buffer shorter than the frame size claims: only the rows it holds.
    scene.frame_image.resize(64 * 3 * 10);
    present_frame(video_surface);
    EXPECT_EQ(mismatches_with_pattern(video_surface, 64, 10), 0);
}

TEST_F(PresentTest, ANewFrameSizeReopensTheWindowAtThatSize) {
    console_visible = true;
    type_text("set_scene width 100");
    push_key(SDLK_RETURN, '\r');
    poll_events();
    ASSERT_EQ(scene.width, 100);
    EXPECT_EQ(video_surface->w, 100);
    EXPECT_EQ(video_surface->h, 48);
    fill_pattern();
    console_visible = false;
    present_frame(video_surface);
    EXPECT_EQ(mismatches_with_pattern(video_surface, 100, 48), 0);
}

// Loads a scene whose camera block ends with the given size lines, from the console.
void load_camera_scene(const char* size_lines) {
    std::string path = testing::TempDir() + "orvex_window_size.orx";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "obj_start\nobj_type camera\npos 0 0 -5\nlook 0 0 0\nup_vector 0 1 0\n%sobj_end\n", size_lines);
    std::fclose(f);
    console_visible = true;
    type_text(("load " + path).c_str());
    push_key(SDLK_RETURN, '\r');
    poll_events();
    std::remove(path.c_str());
}

TEST_F(PresentTest, TheWindowTitleNamesTheProgramAndTheScene) {
    for (const char* name : {"scenes/showcase.orx", "room.obj", ""}) {
        std::snprintf(scene.name, sizeof scene.name, "%s", name);
        reopen_window();
        char* title = nullptr;
        char* icon = nullptr;
        SDL_WM_GetCaption(&title, &icon);
        ASSERT_NE(title, nullptr);
        const char* base = std::strrchr(name, '/');
        EXPECT_EQ(std::string(title), std::string("orvex - ") + (base ? base + 1 : name));
    }
}

TEST_F(PresentTest, LoadingASceneOfAnotherSizeReopensTheWindow) {
    load_camera_scene("width 72\nheight 40\n");
    EXPECT_EQ(video_surface->w, 72);
    EXPECT_EQ(video_surface->h, 40);
    present_frame(video_surface);

    // A camera block without a size keeps the size a load starts from.
    load_camera_scene("");
    ASSERT_EQ(scene.width, 512);
    EXPECT_EQ(video_surface->w, 512);
    EXPECT_EQ(video_surface->h, 512);
    present_frame(video_surface);
}

constexpr Rgb kLastFrame{50, 60, 70};   // the frame shown before the render
constexpr Rgb kFinished{200, 10, 10};   // rows the engine has finished
constexpr Rgb kBeingTraced{9, 90, 9};   // rows still being written

// Writes the top half of the frame as finished and the rest as still being traced, lets
// the window catch up, and notes what it shows there.
class HalfwayEngine : public RenderEngine {
public:
    explicit HalfwayEngine(bool& alive) : alive(alive) { alive = true; }
    ~HalfwayEngine() override { alive = false; }
    void render(Scene& s) override {
        clear_finished_rows(s.height);
        for (int y = 0; y < s.height; ++y) {
            const bool finished = y < s.height / 2;
            const Rgb c = finished ? kFinished : kBeingTraced;
            for (int x = 0; x < s.width; ++x) {
                uint8_t* p = &s.frame_image[(static_cast<size_t>(y) * s.width + x) * 3];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
            }
            if (finished) mark_row_finished(y);
        }
        progress_hook(s);
        alive_after_hook = alive;
        // The right edge: no console text there.
        shown_top = surface_rgb(video_surface, s.width - 1, 5);
        shown_below = surface_rgb(video_surface, s.width - 1, s.height * 3 / 4);
    }
    bool& alive;
    bool alive_after_hook = false;
    Rgb shown_top, shown_below;
};

TEST_F(PresentTest, TheProgressHookHandlesEventsAndShowsThePartFrame) {
    bool alive = false;
    auto* engine = new HalfwayEngine(alive);
    current_engine.reset(engine);
    fill_frame(kLastFrame);
    present_frame(video_surface);
    push_key(SDLK_BACKQUOTE, '`');
    type_text("engine null");  // handled by the type_text poll: typed before the frame
    push_key(SDLK_RETURN, '\r');
    push_key(SDLK_BACKQUOTE, '`');  // the picture without the console
    push_key(SDLK_ESCAPE, 27);
    engine->render(scene);

    EXPECT_FALSE(running);                 // Escape was handled inside the render
    EXPECT_TRUE(engine->alive_after_hook);  // the command waited for the frame's end
    EXPECT_EQ(engine->shown_top, kFinished);
    EXPECT_EQ(engine->shown_below, kLastFrame);
    EXPECT_STREQ(console_lines[0], "engine null");  // echoed at once

    poll_events();  // between frames: the held line runs now
    EXPECT_FALSE(alive);
    EXPECT_STREQ(console_lines[0], "null");
}

// Mid-frame only the rows the engine has finished reach the window, and while a post
// filter is in the chain none do: the window keeps the last finished frame, with the
// console, opened and typed into during the frame, drawn over it.
TEST_F(PresentTest, MidFrameOnlyFinishedRowsAreShownAndNoneWhilePostFiltersRun) {
    const struct {
        const char* post;
        const char* options;
        Rgb top;
    } cases[] = {{nullptr, "", kFinished}, {"greyscale", "", kLastFrame}, {"blur", "2", kLastFrame}};
    for (const auto& c : cases) {
        const char* what = c.post ? c.post : "no post filter";
        open_scene(64, 120);  // rows 78 and on lie between the console's bands
        if (c.post) {
            std::string options = c.options;
            ASSERT_GE(create_post_instance(*find_post_shader(c.post), options.data()), 0) << what;
        }
        fill_frame(kLastFrame);
        present_frame(video_surface);
        push_key(SDLK_BACKQUOTE, '`');
        push_key(SDLK_x, 'x');
        bool alive = false;
        HalfwayEngine engine(alive);
        engine.render(scene);
        release_post_slots();

        EXPECT_STREQ(input_history[0], "x") << what;
        // Row 5 lies under the top band, which keeps 0.4 of each channel.
        const Rgb banded{uint8_t(c.top.r * 0.4f), uint8_t(c.top.g * 0.4f), uint8_t(c.top.b * 0.4f)};
        EXPECT_EQ(engine.shown_top, banded) << what;
        EXPECT_EQ(engine.shown_below, kLastFrame) << what;
    }
}

// Other threads may trace while the hook runs: events up to a camera move are handled at
// once, the move and what follows it wait for the frame's end, and the frame ends early.
TEST_F(PresentTest, DuringAFrameACameraMoveEndsTheFrameAndWaitsForItsEnd) {
    const Vec3 start = scene.camera->pos;
    push_key(SDLK_BACKQUOTE, '`');
    push_key(SDLK_w, 'w');  // typed into the console: no move
    push_key(SDLK_BACKQUOTE, '`');
    push_key(SDLK_w, 'w');
    push_key(SDLK_BACKQUOTE, '`');
    progress_hook(scene);
    EXPECT_TRUE(stop_frame);
    EXPECT_TRUE(running);
    EXPECT_FALSE(console_visible);
    EXPECT_STREQ(input_history[0], "w");
    EXPECT_EQ(scene.camera->pos, start);

    poll_events();  // between frames
    EXPECT_NEAR(scene.camera->pos.z, start.z + kSceneDiagonal * 0.1f, 1e-4f);
    EXPECT_TRUE(console_visible);
}

// p during a frame saves what the window shows: the frame being traced is not finished
// (and, while filters run, not filtered).
TEST_F(PresentTest, PDuringAFrameSavesWhatTheWindowShows) {
    const std::string name = testing::TempDir() + "orvex_save_in_frame.orx";
    std::snprintf(scene.name, sizeof scene.name, "%s", name.c_str());
    fill_frame(kLastFrame);
    present_frame(video_surface);
    clear_finished_rows(scene.height);
    fill_frame({1, 2, 3});  // rows being traced
    push_key(SDLK_p, 'p');
    progress_hook(scene);
    EXPECT_FALSE(stop_frame);
    std::ifstream in(scene.outname, std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bmp.size(), 54u + 64u * 48u * 3u) << scene.outname;
    EXPECT_EQ(Rgb(uint8_t(bmp[56]), uint8_t(bmp[55]), uint8_t(bmp[54])), kLastFrame);  // blue, green, red
    std::filesystem::remove(scene.outname);
}

TEST_F(PresentTest, TheHookEndsTheFrameOnlyForEscapeOrACameraMove) {
    struct Case {
        const char* what;
        void (*push)();
        bool stops;
    };
    const Case cases[] = {
        {"no event", [] {}, false},
        {"a key that does not fly", [] { push_key(SDLK_x, 'x'); }, false},
        {"the console key", [] { push_key(SDLK_BACKQUOTE, '`'); }, false},
        {"motion without a button", [] { push_motion(4, 2); }, false},
        {"the right button", [] { push_button(true, 3); }, false},
        {"Escape", [] { push_key(SDLK_ESCAPE, 27); }, true},
        {"a flight key", [] { push_key(SDLK_d, 'd'); }, true},
        {"Home, which frames the scene", [] { push_key(SDLK_HOME); }, true},
        {"the wheel", [] { push_button(true, 5); }, true},
        {"a drag with the left button", [] { push_button(true, 1); push_motion(4, 2); }, true},
    };
    for (const Case& c : cases) {
        open_scene(64, 48);
        running = true;
        stop_frame = false;
        c.push();
        progress_hook(scene);
        EXPECT_EQ(stop_frame, c.stops) << c.what;
    }
}

TEST_F(PresentTest, TheMainLoopRendersHandlesEventsAndPresentsUntilEscape) {
    current_engine = std::make_unique<RenderEngine>();  // renders nothing: the frame stays
    fill_pattern();
    push_key(SDLK_ESCAPE, 27);
    main_loop();
    EXPECT_FALSE(running);
    EXPECT_EQ(mismatches_with_pattern(video_surface, 64, 48), 0);
    EXPECT_NE(std::string(status_line).find("fps:"), std::string::npos);
}

// An engine whose every frame is ended early by a camera move, in a colour of its own; the
// Escape it pushes ends the loop after the frame.
class EndedEarlyEngine : public RenderEngine {
public:
    void render(Scene&) override {
        fill_frame(kRaw);
        stop_frame = true;
        push_key(SDLK_ESCAPE, 27);
    }
    static constexpr Rgb kRaw{200, 10, 10};
};

// A frame ended early has not been through the post chain: while filters run the window
// keeps the last finished frame; without them it shows what was traced.
TEST_F(PresentTest, TheMainLoopShowsNoFrameEndedEarlyWhileFiltersRun) {
    for (const char* post : {"greyscale", static_cast<const char*>(nullptr)}) {
        open_scene(64, 48);
        current_engine = std::make_unique<EndedEarlyEngine>();
        fill_frame(kLastFrame);
        present_frame(video_surface);
        if (post) {
            std::string none;
            ASSERT_GE(create_post_instance(*find_post_shader(post), none.data()), 0);
        }
        main_loop();
        release_post_slots();
        EXPECT_EQ(surface_rgb(video_surface, 10, 10), post ? kLastFrame : EndedEarlyEngine::kRaw) << (post ? post : "none");
    }
}

TEST_F(PresentTest, ClosingTheWindowEndsTheLoop) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    poll_events();
    EXPECT_FALSE(running);
}

}  // namespace
