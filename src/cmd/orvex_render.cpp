// orvex-render: renders a scene without a window, for shells, scripts, tests and benchmarks.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/debug_log.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "core/value_readers.h"
#include "engines/engine_command.h"
#include "frontend/commands.h"
#include "frontend/frame_save.h"
#include "frontend/object_list.h"
#include "frontend/program_arguments.h"
#include "frontend/progress_line.h"
#include "frontend/quiet_log.h"

namespace {

// Exit status when load_scene fails; main hands it on after its clean-up.
constexpr int kExitScene = 2;
constexpr int kExitWrite = 3;
constexpr size_t kCommandLineSize = 500;  // a command line holds at most 499 characters
// A seeded render steps its frame clock by this much per frame instead of measuring it.
constexpr int32_t kSeededFrameMs = 40;

// The text repeats facts the code holds elsewhere, such as the 40 ms of kSeededFrameMs and the
// default of one frame, so change them together.
const char kUsage[] =
    "usage: orvex-render [options] SCENE\n"
    "  -o FILE        write the last frame, replacing FILE: PNG when FILE ends in .png,\n"
    "                 a 24-bit BMP when it ends in .bmp (any letter case)\n"
    "  -n N           run N frame steps (default 1)\n"
    "  -e NAME        switch the engine before the first frame, as the command \"engine NAME\"\n"
    "  -c LINE        run LINE as a console command after loading, before the first frame;\n"
    "                 may be repeated, runs in the order given\n"
    "  -s SEED        seed the random generator with SEED instead of the clock, and step\n"
    "                 the frame clock by 40 ms a frame, so that the render repeats\n"
    "  --stats        after the last frame print one line to standard output:\n"
    "                 \"frames: N  total_ms: T  ms_per_frame: M  fps: F\"\n"
    "  --quiet        nothing but warnings, errors and the --stats line: no load report and\n"
    "                 no progress line (on a terminal, standard error shows one for any\n"
    "                 load or frame that runs longer than a second)\n"
    "  --list         load SCENE, run -e and -c, then list its objects, one line each:\n"
    "                 \"NUMBER  KIND  NAME  SHADER\" (the numbers set_Primitive and\n"
    "                 hilight take); renders nothing, and logs only warnings and errors\n"
    "  -h, --help     usage\n"
    "  --version\n";

// Filled by parse_options and then only read by render. The pointers refer to argv's own strings,
// which outlive the render, so nothing is copied or freed.
struct Options {
    const char* scene_path = nullptr;
    const char* output = nullptr;
    int32_t frames = 1;
    const char* engine = nullptr;
    std::vector<const char*> commands;
    bool seeded = false;
    uint32_t seed = 0;
    bool stats = false;
    bool quiet = false;
    bool list = false;
};

// Reads a whole decimal number and leaves seed alone on failure. strtoull accepts a minus sign and
// wraps, so "-18446744073709551615" would come out as 1 and pass the range check; hence the test
// of the first character. "" fails because no digit was read, "12x" on the text left over, and
// 4294967296 on the range.
bool read_seed(const char* text, uint32_t& seed) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || text[0] == '-' || v > UINT32_MAX) return false;
    seed = static_cast<uint32_t>(v);
    return true;
}

// The leading :: reaches the shared four-argument function, which this two-argument one hides
// inside the namespace.
int usage_error(const char* why, const char* arg) { return ::usage_error("orvex-render", why, arg, kUsage); }

// Fills options from the command line; returns -1 to go on, else the exit status.
int parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Options with a value are recognised first, so that each ++i below stays inside argv: a
        // final "-n" is refused here. The next argument is taken as the value whatever it looks
        // like, so "-c -h" does not ask for help.
        bool takes_value = std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "-n") == 0 ||
                           std::strcmp(arg, "-e") == 0 || std::strcmp(arg, "-c") == 0 ||
                           std::strcmp(arg, "-s") == 0;
        if (takes_value && i + 1 >= argc) return usage_error("missing value for ", arg);
        // Arguments are handled from left to right, so help needs no scene, but an error further
        // left is reported first.
        if (answers_help_or_version(arg, "orvex-render", kUsage)) {
            return 0;
        } else if (std::strcmp(arg, "--stats") == 0) {
            o.stats = true;
        } else if (std::strcmp(arg, "--quiet") == 0) {
            o.quiet = true;
        } else if (std::strcmp(arg, "--list") == 0) {
            o.list = true;
        } else if (std::strcmp(arg, "-o") == 0) {
            o.output = argv[++i];
            // Checked while parsing, so a wrong extension costs no load or render.
            if (!has_picture_extension(o.output))
                return usage_error("-o writes .png or .bmp files (any letter case): ", o.output);
        } else if (std::strcmp(arg, "-n") == 0) {
            // At least one frame also keeps the division by o.frames in the --stats line valid.
            if (!read_int(argv[++i], o.frames) || o.frames < 1)
                return usage_error("-n needs a frame count of 1 or more: ", argv[i]);
        } else if (std::strcmp(arg, "-e") == 0) {
            o.engine = argv[++i];
            // The result is only tested here; the switch itself waits until render runs the
            // "engine" command on the loaded scene.
            if (!make_engine_named(o.engine)) return usage_error("unknown engine ('engine ?' in -c lists them): ", o.engine);
        } else if (std::strcmp(arg, "-c") == 0) {
            o.commands.push_back(argv[++i]);
            if (!names_a_command(o.commands.back()))
                return usage_error("unknown command ('-c ?' lists them): ", o.commands.back());
        } else if (std::strcmp(arg, "-s") == 0) {
            if (!read_seed(argv[++i], o.seed))
                return usage_error("-s needs a seed from 0 to 4294967295: ", argv[i]);
            o.seeded = true;
        } else if (arg[0] == '-') {
            // A scene whose name starts with '-' has to be given with a path, as in "./-a.obj".
            return usage_error("unknown option ", arg);
        } else if (o.scene_path) {
            return usage_error("more than one scene: ", arg);
        } else {
            o.scene_path = arg;
        }
    }
    if (!o.scene_path) return usage_error("no scene given", "");
    if (o.list && o.output) return usage_error("--list renders nothing, so nothing to write to ", o.output);
    return -1;
}

// run_command cuts its line in place and takes at most 499 characters.
void run_command_copy(const char* prefix, const char* text) {
    // A writable copy, since the options hold const text. snprintf cuts a longer line to 499
    // characters and its NUL; "engine " uses 7 of them, which leaves 492 for the name.
    char line[kCommandLineSize];
    std::snprintf(line, sizeof line, "%s%s", prefix, text);
    run_command(line);
}

int no_progress(Scene&) { return 0; }

// fputs adds no line end, unlike puts, so the caller's line must bring its own.
void print_line(const char* line) { std::fputs(line, stdout); }

// Loads, then renders and writes or lists the objects as the options say; returns the
// exit status.
int render(const Options& o) {
    start_up(o.seeded ? o.seed : clock_seed());
    progress_hook = no_progress;
    if (o.seeded) fixed_frame_ms = kSeededFrameMs;
    // Set before loading so that the load report is filtered too. The log can go to standard
    // output, where it would mix with the --list and --stats lines.
    if (o.quiet || o.list) log_filter = is_warning_or_error;
    // The load driver reports a file it cannot read and a type no reader takes.
    if (!load_scene(o.scene_path)) return kExitScene;
    // -e runs before every -c wherever it stood on the command line, so a -c line with "engine" in
    // it comes later.
    if (o.engine) run_command_copy("engine ", o.engine);
    for (const char* c : o.commands) run_command_copy("", c);
    if (o.list) {
        list_objects(scene, print_line);
        return 0;
    }

    // Timing starts after the load and the commands and ends before the frame is written, so the
    // figures cover the frame steps alone.
    int64_t start_us = clock_us_now();
    for (int32_t i = 0; i < o.frames; ++i) frame_step();
    // A run quicker than the clock's microsecond still took time: no infinite rate.
    double total_ms = std::max<int64_t>(clock_us_now() - start_us, 1) / 1000.0;

    // For 4 frames in 50000 microseconds: total_ms 50.0, ms_per_frame 12.50, fps 4 * 1000 / 50 =
    // 80.00.
    if (o.stats)
        std::printf("frames: %d  total_ms: %.1f  ms_per_frame: %.2f  fps: %.2f\n", o.frames, total_ms,
                    total_ms / o.frames, o.frames * 1000.0 / total_ms);
    // The statistics are already printed by now, even when this write fails.
    if (o.output && !write_frame(scene, o.output)) return kExitWrite;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int status = parse_options(argc, argv, o);
    // Parsing gives -1 to go on, so the 0 of --help ends the program here too, before anything is
    // loaded.
    if (status >= 0) return status;
    const bool progress = !o.quiet && !o.list && isatty(STDERR_FILENO);
    // Started before render, because loading happens in there and may be slow as well.
    if (progress) progress_line_start(stderr);
    status = render(o);
    // render reports failure by returning, not by exiting, so the progress line is stopped and the
    // scene released after a failed load or write too.
    if (progress) progress_line_stop();
    release_scene();
    return status;
}
