// The real orvex program in a real X server: Xvfb, with key presses from xdotool.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/scene.h"
#include "core/scene_load.h"
#include "frontend/sdl/screenshots.h"
#include "support/scene_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
// Generous bounds: the first frames of the showcase may be slow on a loaded machine.
constexpr auto kFrameTimeout = std::chrono::seconds(180);
constexpr auto kStepTimeout = std::chrono::seconds(10);

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// A child process that is killed if it is still running when the test lets go of it.
class Child {
public:
    // Runs argv in cwd with DISPLAY set (when given) and SDL's driver choice left to
    // SDL; output goes to log (or nowhere). keep_fd stays open in the child.
    Child(const std::vector<std::string>& argv, const std::string& display, const std::string& cwd = "",
          const std::string& log = "/dev/null", int keep_fd = -1) {
        pid = fork();
        if (pid != 0) return;
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        // For sanitized builds: what libX11 keeps until exit is not a leak of ours.
        setenv("LSAN_OPTIONS", "suppressions=" ORVEX_SOURCE_DIR "/tests/frontend/sdl/lsan_x11.supp", 0);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keep_fd) close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ~Child() { stop(); }
    // Waits until the child ends or the timeout passes; true when it ended.
    bool wait_for(Clock::duration timeout) {
        auto deadline = Clock::now() + timeout;
        while (!exited) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
            } else if (Clock::now() > deadline) {
                return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return true;
    }
    bool succeeded() const { return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    // SIGTERM first, so that an X server removes its socket and lock file.
    void stop() {
        if (pid <= 0 || exited) return;
        kill(pid, SIGTERM);
        if (wait_for(std::chrono::seconds(5))) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        exited = true;
    }

    pid_t pid = -1;
    bool exited = false;
    int status = 0;
};

// Runs one xdotool command to its end, within the step timeout.
bool xdotool(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    Child run(args, display);
    return run.wait_for(kStepTimeout) && run.succeeded();
}

// Starts Xvfb on a free display; returns its name (":N"), or "" when it did not come up.
std::string start_xvfb(std::unique_ptr<Child>& server, int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: the server would otherwise reset, refusing connections for a moment,
    // each time its last client (an xdotool run) leaves.
    server = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                              "0", screen, "-nolisten", "tcp", "-noreset"},
                                     "", "", "/dev/null", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto deadline = Clock::now() + kStepTimeout;
    char buf[16];
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, n);
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return "";
    std::string display = ":" + number.substr(0, number.find('\n'));
    // Ready when it answers a request.
    for (auto until = Clock::now() + kStepTimeout; Clock::now() < until;) {
        if (xdotool(display, {"getmouselocation"})) return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// Files in dir whose names start with prefix and end with suffix.
std::vector<std::string> files_like(const std::string& dir, const std::string& prefix, const std::string& suffix) {
    std::vector<std::string> found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (name.size() >= prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    return found;
}

// A scratch folder, removed with what it holds.
struct ScratchDir {
    std::string path = testing::TempDir() + "orvex_e2e_XXXXXX";
    bool made = mkdtemp(path.data()) != nullptr;
    ~ScratchDir() {
        if (!made) return;
        for (const std::string& f : files_like(path, "", "")) std::remove(f.c_str());
        rmdir(path.c_str());
    }
};

// The frame size the scene file gives, as the program will load it.
void scene_frame_size(const std::string& path, int& w, int& h) {
    reset_scene();
    load_scene(path.c_str());
    w = scene.width;
    h = scene.height;
    reset_scene();
}

// The showcase with each text replaced by its substitute.
std::string showcase_with(const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string text = read_file(ORVEX_SOURCE_DIR "/scenes/showcase.orx");
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs orvex with SDL's driver choice left to it, the given env(1) arguments and program
// arguments, no input; a run still going after a minute is stopped.
RunResult run_orvex(const std::string& env_args, const std::string& args, const std::string& dir) {
    std::string out = dir + "/out.txt", err = dir + "/err.txt";
    std::string cmd = "cd '" + dir + "' && timeout 60 env -u SDL_VIDEODRIVER " + env_args +
                      " LSAN_OPTIONS=suppressions=" ORVEX_SOURCE_DIR "/tests/frontend/sdl/lsan_x11.supp '" ORVEX_BIN "' " + args +
                      " </dev/null >'" + out + "' 2>'" + err + "'";
    int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(out), read_file(err)};
}

TEST(EndToEndNoDisplay, WithoutADisplayOneLineNamesOrvexRenderAndExitsOne) {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.made);
    const std::string scene = "'" ORVEX_SOURCE_DIR "/scenes/showcase.orx'";
    // An X display number no server listens on.
    for (const char* env : {"-u DISPLAY", "DISPLAY=:4711"}) {
        RunResult r = run_orvex(env, scene, scratch.path);
        EXPECT_EQ(r.status, 1) << env << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << env << "\n" << r.err;
        EXPECT_NE(r.err.find("orvex-render"), std::string::npos) << env << "\n" << r.err;
        // Said before the load (which logs to standard output); no text-mode driver took
        // over the terminal.
        EXPECT_EQ(r.out, "") << env;
    }
}

TEST(EndToEndNoDisplay, AnUnknownOptionOrASecondSceneIsAUsageError) {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.made);
    const std::string scene = "'" ORVEX_SOURCE_DIR "/scenes/showcase.orx'";
    const struct {
        std::string args;
        std::string first_line;
    } cases[] = {
        {"--frob " + scene, "orvex: unknown option --frob"},
        {scene + " -x", "orvex: unknown option -x"},
        {scene + " " + scene, "orvex: more than one scene: " ORVEX_SOURCE_DIR "/scenes/showcase.orx"},
    };
    for (const auto& c : cases) {
        RunResult r = run_orvex("-u DISPLAY", c.args, scratch.path);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.rfind(c.first_line + "\nusage: orvex [SCENE]\n", 0), 0u) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST(EndToEndNoDisplay, HelpAndVersionAreNotScenePaths) {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.made);
    const struct {
        const char* arg;
        const char* starts;
    } cases[] = {{"-h", "usage: orvex [SCENE]\n"}, {"--help", "usage: orvex [SCENE]\n"}, {"--version", "orvex 0."}};
    for (const auto& c : cases) {
        RunResult r = run_orvex("-u DISPLAY", c.arg, scratch.path);
        EXPECT_EQ(r.status, 0) << c.arg << "\n" << r.err;
        EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << c.arg << "\n" << r.out;
        EXPECT_EQ(r.err, "") << c.arg;
    }
}

// The real program on a copy of the showcase, in its own scratch folder and X server.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!on_path("Xvfb") || !on_path("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup.sh installs both): end-to-end run skipped";
        ASSERT_TRUE(scratch.made);
        write_scene(scene_text());
        scene_frame_size(dir + "/showcase.orx", w, h);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        display = start_xvfb(server, std::max(w, 640) + 64, std::max(h, 480) + 64);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    }

    // The scene the X server's screen is sized for.
    virtual std::string scene_text() { return read_file(ORVEX_SOURCE_DIR "/scenes/showcase.orx"); }
    void write_scene(const std::string& text) { std::ofstream(dir + "/showcase.orx", std::ios::binary) << text; }

    // Starts orvex on the showcase (with the OpenMP thread count when given) and waits
    // for its window.
    void start_orvex(const char* omp_threads = nullptr) {
        if (omp_threads) setenv("OMP_NUM_THREADS", omp_threads, 1);
        orvex = std::make_unique<Child>(std::vector<std::string>{ORVEX_BIN, "showcase.orx"}, display, dir, log);
        if (omp_threads) unsetenv("OMP_NUM_THREADS");
        bool window = false;
        for (auto deadline = Clock::now() + kFrameTimeout; !window && Clock::now() < deadline;) {
            ASSERT_FALSE(orvex->wait_for(std::chrono::milliseconds(100))) << "orvex ended early:\n" << read_file(log);
            window = xdotool(display, {"search", "--onlyvisible", "--name", "^orvex - showcase\\.orx$"});
        }
        ASSERT_TRUE(window) << "no orvex window appeared:\n" << read_file(log);
    }

    ScratchDir scratch;
    const std::string dir = scratch.path;
    const std::string log = dir + "/orvex.log";
    int w = 0, h = 0;
    std::unique_ptr<Child> server;
    std::string display;
    std::unique_ptr<Child> orvex;
};

TEST_F(EndToEnd, ConsoleCommandSaveAndQuitUnderXvfb) {
    start_orvex();
    if (HasFatalFailure()) return;

    // Keys go to the window under the pointer (there is no window manager).
    ASSERT_TRUE(xdotool(display, {"mousemove", "5", "5"}));
    ASSERT_TRUE(xdotool(display, {"key", "grave"}));
    ASSERT_TRUE(xdotool(display, {"type", "--delay", "20", "engine null"}));
    ASSERT_TRUE(xdotool(display, {"key", "Return", "grave", "p", "Escape"}));

    ASSERT_TRUE(orvex->wait_for(kFrameTimeout)) << "orvex did not quit on Escape:\n" << read_file(log);
    EXPECT_TRUE(orvex->succeeded()) << "exit status " << orvex->status << "\n" << read_file(log);

    std::vector<std::string> saved = files_like(dir, "showcase.orx_", "s.bmp");
    ASSERT_EQ(saved.size(), 1u) << read_file(log);
    std::string bmp = read_file(saved[0]);
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 18), static_cast<uint32_t>(w));
    EXPECT_EQ(le32(bmp, 22), static_cast<uint32_t>(h));
    uint32_t row = 3 * w + w % 4;
    EXPECT_EQ(bmp.size(), 54u + row * h);
}

// A super-sampled frame of the showcase on one thread takes many seconds; the window's
// progress hook runs every tenth row, so Escape ends the frame and the program within it.
TEST_F(EndToEnd, EscapeQuitsDuringASuperSampledFrame) {
    start_orvex("1");
    if (HasFatalFailure()) return;

    ASSERT_TRUE(xdotool(display, {"mousemove", "5", "5"}));
    ASSERT_TRUE(xdotool(display, {"key", "grave"}));
    ASSERT_TRUE(xdotool(display, {"type", "--delay", "20", "engine ss"}));
    ASSERT_TRUE(xdotool(display, {"key", "Return", "grave"}));
    // Into the long frame: the next normal frame is short, the super-sampled one is not.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_FALSE(orvex->wait_for(std::chrono::milliseconds(0))) << read_file(log);
    ASSERT_TRUE(xdotool(display, {"key", "Escape"}));

    ASSERT_TRUE(orvex->wait_for(kFrameTimeout)) << "orvex did not quit on Escape:\n" << read_file(log);
    EXPECT_TRUE(orvex->succeeded()) << "exit status " << orvex->status << "\n" << read_file(log);
}

// Keys pressed right after a load are acted on: the console closes, p saves the new
// scene's frame, Escape quits. The first load gives the window another size, so the
// video mode is set again; the second keeps its size.
TEST_F(EndToEnd, KeysRightAfterALoadAreActedOn) {
    std::ofstream(dir + "/small.orx") << "obj_start\nobj_type camera\npos 0 0 -6\nlook 0 0 0\nup_vector 0 1 0\n"
                                         "width 160\nheight 120\nobj_end\nobj_start\nobj_type sphere\npos 0 0 0\n"
                                         "radius 1\nobj_end\nobj_start\nobj_type light\npos 0 5 -5\nobj_end\n";
    start_orvex();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(xdotool(display, {"mousemove", "5", "5"}));
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(xdotool(display, {"key", "grave"}));
        ASSERT_TRUE(xdotool(display, {"type", "--delay", "20", "load small.orx"}));
        ASSERT_TRUE(xdotool(display, {"key", "Return"}));
        // The new scene's window title says the load is done; the keys follow at once.
        ASSERT_TRUE(xdotool(display, {"search", "--sync", "--onlyvisible", "--name", "^orvex - small\\.orx$"}));
        ASSERT_TRUE(xdotool(display, {"key", "grave", "p"}));
        // The save is done once its file is there; only then the next keys.
        for (auto deadline = Clock::now() + kStepTimeout;
             files_like(dir, "small.orx_", ".bmp").size() < static_cast<size_t>(load + 1) && Clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(xdotool(display, {"key", "Escape"}));
    ASSERT_TRUE(orvex->wait_for(kFrameTimeout)) << "orvex did not quit on Escape:\n" << read_file(log);
    EXPECT_TRUE(orvex->succeeded()) << "exit status " << orvex->status << "\n" << read_file(log);
    const std::vector<std::string> saved = files_like(dir, "small.orx_", ".bmp");
    ASSERT_EQ(saved.size(), 2u) << read_file(log);
    for (const std::string& file : saved) {
        const std::string bmp = read_file(file);
        ASSERT_GE(bmp.size(), 54u) << file;
        EXPECT_EQ(le32(bmp, 18), 160u) << file;
        EXPECT_EQ(le32(bmp, 22), 120u) << file;
    }
}

// The normal engine runs the hook between the main thread's rows: Escape ends a frame and
// the program within it. The showcase at 2560 x 1920 on one thread, its first light a
// sphere light (100 shadow rays for every point it lights), makes a frame of many minutes
// (the plain showcase at that size takes 7 s here), so an exit before the guard's timeout
// comes from Escape, not from the frame's end.
TEST_F(EndToEnd, EscapeQuitsDuringALongNormalFrame) {
    write_scene(showcase_with({{"width 640", "width 2560"},
                               {"height 480", "height 1920"},
                               {"obj_type light\n\tpos -6 8 -6", "obj_type light_sphere\n\tpos -6 8 -6"}}));
    start_orvex("1");  // the window opens before the first frame
    if (HasFatalFailure()) return;
    EXPECT_TRUE(xdotool(display, {"mousemove", "5", "5"}));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(xdotool(display, {"key", "Escape"}));
    EXPECT_TRUE(orvex->wait_for(kFrameTimeout)) << "orvex did not quit on Escape:\n" << read_file(log);
    EXPECT_TRUE(orvex->succeeded()) << "exit status " << orvex->status << "\n" << read_file(log);
}

// With a post filter in the chain the window shows finished frames only: screenshots taken
// while frames are traced never catch a colour pixel through greyscale. The normal engine's
// frames of the showcase at 1280 x 960 on two threads last a few tenths of a second here
// (its hook runs every 30 ms), the super sampler's at 320 x 240 too (its hook follows every
// tenth row).
class GreyscaleDuringFrames : public EndToEnd {
protected:
    static std::string greyscale_showcase(const char* engine, int width, int height) {
        return showcase_with({{"width 640", "width " + std::to_string(width)},
                              {"height 480", "height " + std::to_string(height)},
                              {"parse engine normal", std::string("parse engine ") + engine + "\n\tparse add_post greyscale"}});
    }
    std::string scene_text() override { return greyscale_showcase("normal", 1280, 960); }

    // The orvex window's place on the screen.
    Rect window_rect() {
        const std::string out = dir + "/geometry.txt";
        Child run({"xdotool", "search", "--onlyvisible", "--name", "^orvex - showcase\\.orx$", "getwindowgeometry", "--shell"},
                  display, "", out);
        EXPECT_TRUE(run.wait_for(kStepTimeout) && run.succeeded()) << read_file(out);
        Rect r;
        std::istringstream lines(read_file(out));
        for (std::string line; std::getline(lines, line);) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") r.x = value;
            if (key == "Y") r.y = value;
            if (key == "WIDTH") r.w = value;
            if (key == "HEIGHT") r.h = value;
        }
        return r;
    }
};

TEST_F(GreyscaleDuringFrames, NoScreenshotDuringFramesCatchesAColourPixel) {
    constexpr int kShots = 150;  // after the first picture, about 10 ms apart
    const struct {
        const char* engine;
        int width, height;
    } cases[] = {{"normal", 1280, 960}, {"super_sampler", 320, 240}};
    for (const auto& c : cases) {
        write_scene(greyscale_showcase(c.engine, c.width, c.height));
        start_orvex("2");
        if (HasFatalFailure()) return;
        const Rect window = window_rect();
        ASSERT_EQ(window.w, c.width) << c.engine;
        ASSERT_EQ(window.h, c.height) << c.engine;

        Screenshots screen(display);
        int shots = 0, colour_shots = 0;
        bool shown = false;
        Look first_colour;
        for (auto deadline = Clock::now() + kFrameTimeout; shots < kShots && Clock::now() < deadline;) {
            ASSERT_FALSE(orvex->wait_for(std::chrono::milliseconds(10))) << "orvex ended early:\n" << read_file(log);
            const Look look = screen.look_at(window);
            ASSERT_TRUE(look.read) << "no true-colour screenshot of the window";
            if (look.colour && colour_shots++ == 0) first_colour = look;
            // Black until the first frame is finished.
            shown |= look.lit;
            shots += shown;
        }
        EXPECT_TRUE(shown) << c.engine << ": the window showed no picture";
        EXPECT_EQ(colour_shots, 0) << c.engine << ": of " << shots << " screenshots; the first at (" << first_colour.x
                                   << ", " << first_colour.y << ") shows " << std::hex << first_colour.rgb;

        ASSERT_TRUE(xdotool(display, {"mousemove", std::to_string(window.x + 5), std::to_string(window.y + 5)}));
        ASSERT_TRUE(xdotool(display, {"key", "Escape"}));
        ASSERT_TRUE(orvex->wait_for(kFrameTimeout)) << "orvex did not quit on Escape:\n" << read_file(log);
        EXPECT_TRUE(orvex->succeeded()) << "exit status " << orvex->status << "\n" << read_file(log);
    }
}

}  // namespace
