// orvex-render run as a process: exit statuses, options, reproducibility, shipped scenes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ORVEX_SOURCE_DIR and ORVEX_RENDER_BIN are used as string literals and must be defined when this
// test is compiled. This constant has to stay above kShowcase, which is built from it during the
// same start-up initialisation.
const std::string kSource = ORVEX_SOURCE_DIR;
const std::string kShowcase = kSource + "/scenes/showcase.orx";

// Takes the bytes unchanged, so pictures can be read this way as well as logs. A file that cannot
// be opened gives an empty string, not an error, so callers check a size or a text before relying
// on the content.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one run left behind: its exit status, or -1 when it did not exit normally, and the two
// output streams kept apart, since several tests check which one a message went to.
struct Result {
    int status;
    std::string out, err;
};

struct Bmp {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // the rows as stored, padding included
};

// Takes the pixels to start at byte 54, after the 14-byte file header and the 40-byte info header.
// A missing or shorter file gives a 0 x 0 picture without pixels, which the callers' size checks
// then report.
Bmp read_bmp(const fs::path& path) {
    std::string b = read_text(path);
    Bmp bmp;
    if (b.size() < 54) return bmp;
    // Each char is made unsigned before it is widened: where char is signed, a byte of 0x80 or
    // more would otherwise turn negative and set all the higher bits. The bytes 80 02 00 00 give
    // 0x80 + 0x200 = 640.
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                                     static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint8_t>(b[at + 3]) << 24);
    };
    bmp.width = le32(18);
    bmp.height = le32(22);
    bmp.pixels.assign(b.begin() + 54, b.end());
    return bmp;
}

// Each test works in a scratch directory of its own: it writes scenes there, starts the program
// through render(), and checks the status, the captured streams and any picture read back from the
// same directory.
class OrvexRender : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the name, so each relies on TearDown having emptied it for the next.
        dir = fs::temp_directory_path() / ("orvex_render_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so the link to /dev/zero
    // made by one of the tests goes without its target being touched.
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with the given arguments (already shell-quoted where needed).
    Result render(const std::string& args, const std::string& env = "") {
        // Both files are overwritten by the next call, so their text is copied into the Result
        // before returning.
        fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        // env stands in front of the program as a shell assignment, so a setting like
        // OMP_NUM_THREADS=1 holds for this one run only. args goes in unquoted so that the shell
        // splits it into separate arguments.
        std::string cmd = env + " '" ORVEX_RENDER_BIN "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
        int rc = std::system(cmd.c_str());
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_text(out), read_text(err)};
    }
    // Quoted for use inside a command line. To open the file from the test, or to expect its name
    // in a message, use dir / name, which has no quotes.
    std::string path(const std::string& name) { return "'" + (dir / name).string() + "'"; }

    fs::path dir;
};

// The table fixes the meaning of the statuses: 0 for success, 1 for a command line that is
// refused, 2 for a scene that cannot be loaded and 3 for a picture that cannot be written.
TEST_F(OrvexRender, ExitStatuses) {
    const std::string small = "-c 'set_scene width 16' -c 'set_scene height 16' ";
    const std::string pictures = "-o writes .png or .bmp files (any letter case): ";
    struct Case {
        std::string args;
        int status;
        std::string says = "";  // in what the program printed
    } cases[] = {
        {"-h", 0},
        {"--version", 0},
        {small + "-o " + path("ok.bmp") + " " + kShowcase, 0},
        {small + "-o " + path("OK.BMP") + " " + kShowcase, 0, "saved " + (dir / "OK.BMP").string() + "\n"},
        {small + "--quiet " + kShowcase, 0},
        {"--list " + kShowcase, 0, "3  sphere  glass_ball  refraction\n"},
        {"", 1},
        {"--bogus " + kShowcase, 1},
        {"-n 0 " + kShowcase, 1},
        {"-n 2x " + kShowcase, 1},
        {"-s -1 " + kShowcase, 1},
        {"-o", 1},
        {kShowcase + " " + kShowcase, 1},
        {"-o " + path("x.jpg") + " " + kShowcase, 1, "orvex-render: " + pictures + (dir / "x.jpg").string() + "\n"},
        {"-o " + path("x.JPEG") + " " + kShowcase, 1, pictures + (dir / "x.JPEG").string() + "\n"},
        {"-o " + path("png") + " " + kShowcase, 1, pictures + (dir / "png").string() + "\n"},
        {"--list -o " + path("a.png") + " " + kShowcase, 1,
         "orvex-render: --list renders nothing, so nothing to write to " + (dir / "a.png").string() + "\n"},
        {"-e nosuch " + kShowcase, 1, "orvex-render: unknown engine ('engine ?' in -c lists them): nosuch\n"},
        {"-e Normal -o " + path("e.bmp") + " " + small + kShowcase, 0},
        {"-c 'frobnicate 12' " + kShowcase, 1, "orvex-render: unknown command ('-c ?' lists them): frobnicate 12\n"},
        {path("missing.orx"), 2},
        {path("missing.obj"), 2},
        {path("missing.scene"), 2},
        {"'" + dir.string() + "'", 2},
        {"--list " + path("missing.orx"), 2,
         "Error reading file: " + (dir / "missing.orx").string() + ": No such file or directory\n"},
        {small + "-o " + path("no_such_dir/x.bmp") + " " + kShowcase, 3},
        {small + "-o " + path("no_such_dir/x.png") + " " + kShowcase, 3,
         "Error opening file " + (dir / "no_such_dir/x.png").string() + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        Result r = render(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out << r.err;
        // A refused command line must also show the usage text, and on standard error in
        // particular.
        if (c.status == 1) {
            EXPECT_NE(r.err.find("usage: orvex-render [options] SCENE"), std::string::npos) << c.args;
        }
        // Either stream may carry the message here. A case that leaves says empty passes, because
        // an empty string is found at position 0.
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.args << "\n" << r.out << r.err;
    }
    // These three pin the stream as well: help that was asked for and errors about files go to
    // standard output, unlike the usage text after a refused command line.
    EXPECT_NE(render("-h").out.find("usage: orvex-render"), std::string::npos);
    EXPECT_NE(render(path("missing.orx")).out.find("Error reading file: "), std::string::npos);
    EXPECT_NE(render(small + "-o " + path("no_such_dir/x.bmp") + " " + kShowcase).out.find("Error opening file "),
              std::string::npos);
}

TEST_F(OrvexRender, PathsThatAreNoSceneFileExitTwoWithTheirMessage) {
    fs::create_directory(dir / "adir.orx");
    fs::create_directory(dir / "adir.obj");
    // Nothing ever writes to this pipe, so a program that opened it for reading in the usual
    // blocking way would hang, and the test with it. The file's type has to be checked before it
    // is opened.
    ASSERT_EQ(mkfifo((dir / "pipe.orx").c_str(), 0600), 0);
    // The link has a scene's extension but leads to a device that never reaches an end, so the
    // type that counts is the target's, and reading until end of file would not finish.
    fs::create_symlink("/dev/zero", dir / "zero.orx");
    // The content is a valid scene, the same text that no_camera.orx holds in a later test, so
    // only the file name can be the reason for the refusal.
    std::ofstream(dir / "notes.txt") << "obj_start\nobj_type sphere\nradius 1\nobj_end\n";
    const struct {
        const char* name;
        const char *before, *after;  // the message around the path
    } cases[] = {
        {"adir.orx", "Error reading file: ", ": Is a directory"},
        {"adir.obj", "Error reading file: ", ": Is a directory"},
        {"pipe.orx", "Error reading file: ", ": not a regular file"},
        {"zero.orx", "Error reading file: ", ": not a regular file"},
        {"notes.txt", "unknown scene type: ", ""},
    };
    for (const auto& c : cases) {
        Result r = render(path(c.name));
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.out << r.err;
        // The load's last word.
        EXPECT_TRUE(r.out.ends_with(c.before + (dir / c.name).string() + c.after + "\n"))
            << c.name << "\n" << r.out << r.err;
    }
}

// Width is set to 64 and later to 40 with another command between them: a picture 40 wide shows
// that the last setting wins and that the height in the middle was kept.
TEST_F(OrvexRender, CommandsRunInOrderAndTheEngineSwitches) {
    Result r = render("-c 'set_scene width 64' -c 'set_scene height 24' -c 'set_scene width 40' -o " +
                      path("a.bmp") + " " + kShowcase);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Bmp a = read_bmp(dir / "a.bmp");
    EXPECT_EQ(a.width, 40u);
    EXPECT_EQ(a.height, 24u);
    // A row is 40 * 3 = 120 bytes, already a multiple of four, so there is no padding and the
    // whole is 2880 bytes.
    EXPECT_EQ(a.pixels.size(), 40u * 3u * 24u);

    // The null engine renders nothing: the frame stays as allocated, black.
    ASSERT_EQ(render("-e null -c 'set_scene width 40' -o " + path("b.bmp") + " " + kShowcase).status, 0);
    Bmp b = read_bmp(dir / "b.bmp");
    // This run does not set the height, so the black frame to compare with takes its size from the
    // picture itself.
    EXPECT_EQ(b.pixels, std::vector<uint8_t>(b.pixels.size(), 0));
}

TEST_F(OrvexRender, OutputIsPngByItsNameAndBmpOtherwise) {
    // The fixed seed makes the separate runs draw the same random samples, without which their
    // pixels could not be compared. The string ends in -o so that each run only adds its file
    // name.
    const std::string args = "-s 3 -c 'set_scene width 21' -c 'set_scene height 10' '" + kShowcase + "' -o ";
    ASSERT_EQ(render(args + path("a.bmp")).status, 0);
    Bmp bmp = read_bmp(dir / "a.bmp");
    // A width of 21 gives rows of 63 bytes, which BMP pads to 64, so this also covers padded rows:
    // 640 bytes in all.
    ASSERT_EQ(bmp.pixels.size(), (21u * 3 + 1) * 10u);
    for (const char* name : {"a.png", "B.PNG"}) {
        Result r = render(args + path(name));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("saved " + (dir / name).string() + "\n"), std::string::npos) << r.out;
        // libpng's simplified reader needs the structure zeroed and its version set before the
        // first call.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / name).c_str())) << name;
        // Set between the two read calls, this makes libpng convert whatever the file holds to
        // three bytes per pixel. PNG_IMAGE_SIZE depends on it, so it must come before the buffer
        // is sized: 21 * 10 * 3 = 630 bytes.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << name;
        ASSERT_EQ(image.width, 21u);
        ASSERT_EQ(image.height, 10u);
        // The same picture: BMP rows bottom-up in blue, green, red, each padded by one byte.
        for (uint32_t y = 0; y < 10; ++y)
            for (uint32_t x = 0; x < 21; ++x)
                for (uint32_t c = 0; c < 3; ++c)
                    ASSERT_EQ(rgb[(y * 21 + x) * 3 + c], bmp.pixels[(9 - y) * 64 + x * 3 + 2 - c]) << name;
    }
}

// --quiet and --list keep nothing of the log but its warnings and errors (a refused
// command among them): no load report, no frame-rate line, no "saved".
TEST_F(OrvexRender, QuietKeepsOnlyWarningsErrorsAndTheStatsLine) {
    const std::string small = "-c 'set_scene width 16' -c 'set_scene height 16' ";
    // Without a camera the load logs the default one's set-up at every level.
    std::ofstream(dir / "no_camera.orx") << "obj_start\nobj_type sphere\nradius 1\nobj_end\n";
    // The stray word is the ninth line, as the expected error says. The expected frame keeps the
    // proportions of 9000 x 16: 16 * 8192 / 9000 is 14.56, cut to 14.
    std::ofstream(dir / "faulty.orx") << "obj_start\nobj_type camera\npos 0 0 -5\nlook 0 0 0\nup_vector 0 1 0\n"
                                         "width 9000\nheight 16\nobj_end\nbogus\n";
    const std::string stats = "frames: 1  total_ms: [0-9.]+  ms_per_frame: [0-9.]+  fps: [0-9.]+\n";
    struct Case {
        std::string args;
        std::string out;  // a pattern for the whole of standard output
    } cases[] = {
        {"--quiet --stats " + small + "-o " + path("a.png") + " " + kShowcase, stats},
        {"--quiet " + small + "'" + kSource + "/scenes/materials.obj'", ""},
        {"--quiet " + small + path("no_camera.orx"), ""},
        {"--quiet " + small + "-c 'set_scene width 0' -c 'add_post hilight 3' " + kShowcase,
         "width 0 refused: a frame side is 1 or more; width stays 16\n"},
        {"--quiet " + path("faulty.orx"),
         "Warning- frame 9000x16 is out of range, using 8192x14\nError in scene code at line 9: bogus\n"},
        {"--quiet " + small + "-o " + path("none/a.png") + " " + kShowcase,
         "Error opening file " + (dir / "none/a.png").string() + ": No such file or directory\n"},
        {"--list " + path("no_camera.orx"), "0  sphere  -  general\n"},
    };
    for (const Case& c : cases) {
        Result r = render(c.args);
        // regex_match must cover the whole output, so an empty pattern demands silence and any
        // extra log line fails the case. The plain messages serve as patterns too, their dots
        // matching themselves among other characters.
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << c.args << "\n" << r.out;
        // Warnings and errors of a run that got past its command line are expected on standard
        // output, so this stream stays empty even for the faulty scene.
        EXPECT_EQ(r.err, "") << c.args;
    }
}

// The command changes object 4, the sail, and the listing shows its new shader, so commands take
// effect before the list is printed. Objects are numbered from 0.
TEST_F(OrvexRender, ListGivesEachObjectsNumberKindNameAndShader) {
    Result r = render("--list -c 'set_primitive 4 shader checker' " + kShowcase);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out,
              "0  plane  floor  checker\n"
              "1  sphere  red_ball  general\n"
              "2  sphere  glossy_ball  glossy\n"
              "3  sphere  glass_ball  refraction\n"
              "4  triangle  sail  checker\n"
              "5  disc  plate  wave\n"
              "6  cylinder  pillar  general\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(OrvexRender, StatsLine) {
    // Without --quiet the log comes first, which is why the pattern can ask for a newline before
    // the stats line.
    Result r = render("-n 3 --stats -c 'set_scene width 32' -c 'set_scene height 32' " + kShowcase);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\nframes: 3  total_ms: [0-9.]+  ms_per_frame: [0-9.]+  fps: [0-9.]+\n$")))
        << r.out;
}

TEST_F(OrvexRender, SeededRenderRepeatsWhateverTheThreadCount) {
    // The showcase's sphere light draws random numbers for every pixel, its reflective
    // surfaces ripple with the frame clock, and its first light moves from frame to frame.
    // The engines beyond normal draw jitter and random pixels and tiles of their own.
    const std::string args = "-n 2 -c 'set_scene width 96' -c 'set_scene height 64' '" + kShowcase + "' -o ";
    for (const char* engine : {"normal", "sub_sampler", "deferred", "frameless", "frameless_sub", "random_sub", "ss"}) {
        const std::string e = std::string("-e ") + engine + " ";
        // Runs a, b and c share a seed and differ only in thread count: the default, one and
        // three. Run d changes only the seed.
        ASSERT_EQ(render("-s 7 " + e + args + path("a.bmp")).status, 0) << engine;
        ASSERT_EQ(render("-s 7 " + e + args + path("b.bmp"), "OMP_NUM_THREADS=1").status, 0) << engine;
        ASSERT_EQ(render("-s 7 " + e + args + path("c.bmp"), "OMP_NUM_THREADS=3").status, 0) << engine;
        ASSERT_EQ(render("-s 8 " + e + args + path("d.bmp")).status, 0) << engine;
        std::string a = read_text(dir / "a.bmp");
        // The size is 54 + 288 * 64 = 18486 bytes. Checking it first matters, because two files
        // that were never written would both read as empty and compare equal.
        ASSERT_EQ(a.size(), 54u + 96u * 3u * 64u) << engine;
        EXPECT_TRUE(a == read_text(dir / "b.bmp")) << engine;
        EXPECT_TRUE(a == read_text(dir / "c.bmp")) << engine;
        EXPECT_FALSE(a == read_text(dir / "d.bmp")) << engine;  // the seed is what fixes the samples
    }
}

TEST_F(OrvexRender, ShippedScenesLoadCleanlyAndShowAPicture) {
    const char* shipped[] = {"scenes/showcase.orx", "scenes/materials.obj", "scenes/terrain.obj", "test.orx", "test.obj"};
    for (const char* scene : shipped) {
        Result r = render("-s 1 -o " + path("shot.bmp") + " '" + kSource + "/" + scene + "'");
        ASSERT_EQ(r.status, 0) << scene << "\n" << r.out << r.err;
        std::string log = r.out + r.err;
        // The search is case-sensitive, hence both "Unknown command" and "unknown " in the list.
        for (const char* word : {"Error", "Unknown command", "unknown ", "refused", "no objects", "skipped "})
            EXPECT_EQ(log.find(word), std::string::npos) << scene << ": " << word << "\n" << log;
        EXPECT_EQ(log.find("No camera setup"), std::string::npos) << scene;

        Bmp bmp = read_bmp(dir / "shot.bmp");
        // Must stop the test here when there are no pixels, since the mean below divides by their
        // number.
        ASSERT_FALSE(bmp.pixels.empty()) << scene;
        // Not uniform, and neither black nor blown out on the whole.
        double sum = 0;
        size_t differing = 0;
        for (size_t i = 0; i < bmp.pixels.size(); ++i) {
            sum += bmp.pixels[i];
            // i % 3 picks the same colour channel of the first stored pixel: byte 7 is compared
            // with byte 1. The channels line up in every row only while rows have no padding, that
            // is, for widths divisible by four.
            if (bmp.pixels[i] != bmp.pixels[i % 3]) ++differing;
        }
        double mean = sum / bmp.pixels.size();
        // More than a tenth of the bytes must differ from the first pixel, so a few stray pixels
        // on an even background are not enough.
        EXPECT_GT(differing, bmp.pixels.size() / 10) << scene;
        EXPECT_GT(mean, 20) << scene;
        EXPECT_LT(mean, 230) << scene;
    }
}

// Both runs use the same seed and settings apart from the added post effect, so any difference
// between the pictures comes from that effect.
TEST_F(OrvexRender, TheFrameIsWrittenAfterThePostChain) {
    const std::string small = "-s 1 -c 'set_scene width 16' -c 'set_scene height 16' ";
    ASSERT_EQ(render(small + "-o " + path("plain.bmp") + " " + kShowcase).status, 0);
    ASSERT_EQ(render(small + "-c 'add_post invert' -o " + path("inverted.bmp") + " " + kShowcase).status, 0);
    Bmp plain = read_bmp(dir / "plain.bmp"), inverted = read_bmp(dir / "inverted.bmp");
    // Rows of 16 * 3 = 48 bytes need no padding, so the loop below meets colour bytes only. A
    // stored 200 must come back as 55.
    ASSERT_EQ(plain.pixels.size(), 16u * 16u * 3u);
    ASSERT_EQ(inverted.pixels.size(), plain.pixels.size());
    for (size_t i = 0; i < plain.pixels.size(); ++i) EXPECT_EQ(inverted.pixels[i], 255 - plain.pixels[i]) << i;
}

}  // namespace
