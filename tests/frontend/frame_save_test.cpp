/*
 * Checks how a frame becomes a BMP file: the exact bytes written, the failures and their messages,
 * and the output name built from the scene name and last frame time. Files go to a scratch
 * directory and are read back as raw bytes, so the layout is judged without any image reader. The
 * scene and the frame time are globals that tests set by hand before the calls that use them.
 */
#include "frontend/frame_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top byte is widened before its shift because a uint8_t promotes to int, where 128 << 24
// would not fit. Nothing checks the range here, so the file size must be checked first.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

class FrameSave : public ::testing::Test {
protected:
    void SetUp() override {
        reset_scene();
        dir = fs::temp_directory_path() / ("orvex_bmp_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        reset_scene();
    }
    fs::path dir;
};

TEST_F(FrameSave, BmpLayoutByteForByte) {
    for (int width : {512, 3, 1}) {
        const int height = 3;
        std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3);
        // Values repeat every 256 bytes, so neighbouring bytes differ, but the 1536 byte rows of
        // width 512 are all alike; the narrow widths are what show the row order.
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
        fs::path path = dir / ("w" + std::to_string(width) + ".bmp");
        ASSERT_EQ(write_bmp(height, width, path.c_str(), image.data()), 1);

        std::vector<uint8_t> b = read_file(path);
        // Adding width % 4 rounds the row up to a multiple of 4: 1536 + 0, 9 + 3 = 12 and 3 + 1 =
        // 4.
        const uint32_t row = 3 * width + width % 4;
        ASSERT_EQ(b.size(), 54 + row * height) << width;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le32(b, 2), b.size());
        EXPECT_EQ(le32(b, 6), 0u);  // both reserved fields
        EXPECT_EQ(le32(b, 10), 54u);
        EXPECT_EQ(le32(b, 14), 40u);
        EXPECT_EQ(le32(b, 18), static_cast<uint32_t>(width));
        EXPECT_EQ(le32(b, 22), static_cast<uint32_t>(height));
        EXPECT_EQ(le16(b, 26), 1);
        EXPECT_EQ(le16(b, 28), 24);
        EXPECT_EQ(le32(b, 30), 0u);
        EXPECT_EQ(le32(b, 34), row * height);
        for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(le32(b, at), 0u) << at;

        // Rows bottom-up, pixels blue-green-red, each row padded with zeros.
        for (int r = 0; r < height; ++r) {
            const uint8_t* file_row = &b[54 + r * row];
            // File row 0 is the bottom of the image, so with three rows it is compared with image
            // row 2.
            const uint8_t* src = &image[static_cast<size_t>(height - 1 - r) * width * 3];
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(file_row[3 * x + c], src[3 * x + 2 - c]) << width << ' ' << r << ' ' << x;
            for (uint32_t pad = 3 * width; pad < row; ++pad) EXPECT_EQ(file_row[pad], 0) << width;
        }
    }
}

TEST_F(FrameSave, RedTopLeftPixelIsTheFirstPixelOfTheLastRow) {
    std::vector<uint8_t> image(3 * 2 * 3, 0);
    image[0] = 255;
    fs::path path = dir / "red.bmp";
    ASSERT_EQ(write_bmp(2, 3, path.c_str(), image.data()), 1);
    std::vector<uint8_t> b = read_file(path);
    ASSERT_EQ(b.size(), 54u + 12u * 2u);
    // The file's second row starts at 54 + 12 = 66 and is the image's first; red comes last in its
    // blue-green-red bytes.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54 + 12, b.begin() + 54 + 15), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(std::count(b.begin() + 54, b.end(), 0), 12 * 2 - 1);
}

TEST_F(FrameSave, WriteFailuresReturnZeroWithTheirMessage) {
    std::vector<uint8_t> image(4 * 4 * 3, 9);
    const std::string missing_dir = (dir / "no_such_dir" / "x.bmp").string();
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {missing_dir, "Error opening file " + missing_dir + ": No such file or directory\n"},
        {dir.string(), "Error opening file " + dir.string() + ": Is a directory\n"},
        // The short write shows when the file is closed.
        {"/dev/full", "Error writing bitmap data: No space left on device\n"},
    };
    debug_level = 3;
    for (const Case& c : cases) {
        if (c.path == "/dev/full" && !fs::exists(c.path)) continue;
        testing::internal::CaptureStdout();
        EXPECT_EQ(write_bmp(4, 4, c.path.c_str(), image.data()), 0) << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
    // The image holds only 48 bytes, so these sizes must be refused before any pixel is read, and
    // before the file is created.
    fs::path huge = dir / "huge.bmp";
    EXPECT_EQ(write_bmp(INT_MAX, INT_MAX, huge.c_str(), image.data()), 0);
    EXPECT_EQ(write_bmp(-1, 4, huge.c_str(), image.data()), 0);
    EXPECT_FALSE(fs::exists(huge));
}

TEST_F(FrameSave, WriteFrameRefusesAFrameLargerThanItsBuffer) {
    scene.width = scene.height = 8;
    finish_scene();
    fs::path path = dir / "frame.bmp";
    EXPECT_EQ(write_frame(scene, path.c_str()), 1);
    scene.width = 9;  // the size changed but the buffers were not re-made
    // Removes the first call's file, so one found below could only come from the refused call.
    fs::remove(path);
    EXPECT_EQ(write_frame(scene, path.c_str()), 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FrameSave, OutputNameFromSceneNameAndFrameTime) {
    // Endings are not all treated alike: room.obj, notes.txt and my.objects/a.orx lose theirs,
    // test.orx and a.OBJ keep theirs, and .obj leaves an empty base. The dot in a directory name
    // cuts nothing.
    struct Case {
        const char* name;
        int32_t ms;
        const char* outname;
    } cases[] = {
        {"scenes/room.obj", 42, "scenes/room_42s.bmp"},
        {"test.orx", 42, "test.orx_42s.bmp"},
        {"my.objects/a.orx", 42, "my.objects/a_42s.bmp"},
        {"notes.txt", 7, "notes_7s.bmp"},
        {"a.OBJ", 0, "a.OBJ_0s.bmp"},
        {".obj", -3, "_-3s.bmp"},
    };
    for (const Case& c : cases) {
        std::snprintf(scene.name, sizeof scene.name, "%s", c.name);
        last_frame_ms = c.ms;
        make_output_name(scene);
        EXPECT_STREQ(scene.outname, c.outname) << c.name;
    }
}

TEST_F(FrameSave, OutputNameOfALongPathKeepsItsSuffixInsideTheField) {
    // INT_MIN has the longest decimal form of an int32_t, so its suffix of 17 characters takes the
    // most room from the name.
    for (int32_t ms : {42, INT_MIN}) {
        std::string name = std::string(995, 'a') + ".orx";
        std::snprintf(scene.name, sizeof scene.name, "%s", name.c_str());
        // With no zero byte left in the field, a missing terminator makes strnlen return the full
        // size and the length check fails.
        std::memset(scene.outname, 'z', sizeof scene.outname);
        last_frame_ms = ms;
        make_output_name(scene);
        std::string suffix = "_" + std::to_string(ms) + "s.bmp";
        std::string out(scene.outname, strnlen(scene.outname, sizeof scene.outname));
        ASSERT_EQ(out.size(), sizeof scene.outname - 1) << ms;
        EXPECT_EQ(out.substr(out.size() - suffix.size()), suffix);
        EXPECT_EQ(out.substr(0, 10), "aaaaaaaaaa");
    }
}

}  // namespace
