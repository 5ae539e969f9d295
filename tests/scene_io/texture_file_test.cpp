#include "scene_io/texture_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "scene_io/image_bytes.h"
#include "scene_io_fixture.h"
#include "support/log_capture.h"

namespace {

class TextureFile : public SceneFiles {
protected:
    // Decodes the file written under name from bytes.
    bool decode(const std::string& name, const std::string& bytes) {
        texture = Texture{};
        failure = TextureFailure{};
        return decode_texture_file(write(name, bytes).c_str(), texture, failure);
    }

    Texture texture;
    TextureFailure failure;
};

// 3 x 2 texels, each its own colour, so that a flip, a channel swap or a row's padding
// shows; 3 wide, so that BMP rows of 9 bytes are padded to 12.
Texture three_by_two() {
    return {3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255,  // top row: red, green, blue
                   255, 255, 255, 0, 0, 0, 10, 20, 30}};
}

TEST_F(TextureFile, DecodesEachFormatTopRowFirst) {
    const Texture picture = three_by_two();
    const struct {
        const char* name;
        std::string bytes;
        int tolerance;  // per channel: JPEG is lossy
    } cases[] = {
        {"t.png", png_file(picture), 0},
        {"t.bmp", bmp_file(picture), 0},
        {"top_down.bmp", bmp_file(picture, true), 0},
        {"t.tga", tga_file(picture), 0},
        {"t.jpg", jpeg_file(picture, 100), 4},
        {"no_extension", png_file(picture), 0},  // the bytes tell the kind, not the name
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(decode(c.name, c.bytes)) << c.name << ": " << failure.text;
        ASSERT_EQ(texture.width, 3) << c.name;
        ASSERT_EQ(texture.height, 2) << c.name;
        ASSERT_EQ(texture.rgb.size(), picture.rgb.size()) << c.name;
        for (size_t i = 0; i < picture.rgb.size(); ++i)
            EXPECT_NEAR(texture.rgb[i], picture.rgb[i], c.tolerance) << c.name << " byte " << i;
    }
}

// A JPEG cut short keeps what was decoded (libjpeg-turbo's warning), as viewers show it.
TEST_F(TextureFile, AJpegCutShortKeepsItsSize) {
    Texture picture{64, 64, std::vector<uint8_t>(64 * 64 * 3)};
    for (size_t i = 0; i < picture.rgb.size(); ++i) picture.rgb[i] = static_cast<uint8_t>(i * 7 % 251);
    const std::string jpeg = jpeg_file(picture, 90);
    ASSERT_TRUE(decode("cut.jpg", jpeg.substr(0, jpeg.size() * 3 / 4))) << failure.text;
    EXPECT_EQ(texture.width, 64);
    EXPECT_EQ(texture.height, 64);
    EXPECT_EQ(texture.rgb.size(), picture.rgb.size());
}

// Grey spreads over the three channels; alpha is dropped, whatever it holds.
TEST_F(TextureFile, GreyAndAlphaBecomeRgb) {
    const struct {
        int channels;
        std::vector<uint8_t> pixels;  // 2 x 1
        std::vector<uint8_t> rgb;
    } cases[] = {
        {1, {40, 200}, {40, 40, 40, 200, 200, 200}},
        {4, {1, 2, 3, 0, 4, 5, 6, 255}, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(decode("t.png", png_file(2, 1, c.channels, c.pixels))) << failure.text;
        EXPECT_EQ(texture.rgb, c.rgb) << c.channels << " channels";
    }
}

// The header's size decides before anything is decoded: these files hold no image data
// at all, so a refusal for damage instead would show that decoding was tried.
TEST_F(TextureFile, ImagesBeyondTheBoundsAreRefusedFromTheirHeader) {
    const struct {
        uint32_t width, height;
        const char* reason;
    } cases[] = {
        {20000, 20000, "20000 x 20000 texels, more than 16384 a side"},
        {16385, 1, "16385 x 1 texels, more than 16384 a side"},
        {1, 16385, "1 x 16385 texels, more than 16384 a side"},
        {16384, 16384, "16384 x 16384 texels, more than 256 MiB decoded"},
        {9460, 9460, "9460 x 9460 texels, more than 256 MiB decoded"},  // 268,468,800 bytes
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decode("big.png", png_header(c.width, c.height)));
        EXPECT_STREQ(failure.text, c.reason);
    }
    // Just within the bound (268,418,043 bytes) the decoder is reached, and finds no data.
    EXPECT_FALSE(decode("big.png", png_header(9459, 9459)));
    EXPECT_EQ(std::string(failure.text).rfind("damaged PNG (", 0), 0u) << failure.text;
}

TEST_F(TextureFile, FilesThatAreNoImageSayWhy) {
    const std::string png = png_file(three_by_two());
    const std::string jpeg = jpeg_file(three_by_two(), 90);
    // A chunk named with an escape byte, which the reason quotes.
    const std::string odd_chunk = png_header(2, 2) + std::string(4, '\0') + "\x1b[2J" + std::string(4, '\0');
    const std::string no_ihdr = png.substr(0, 8) + std::string(16, 'x');
    const std::string jpeg_garbage = jpeg.substr(0, 3) + std::string(40, 'x');
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.png");
    const struct {
        const char* name;
        const char* bytes;  // written unless null
        size_t size;
        const char* reason;
    } cases[] = {
        {"none.png", nullptr, 0, "No such file or directory"},
        {"folder.png", nullptr, 0, "Is a directory"},
        {"pipe.png", nullptr, 0, "not a regular file"},  // never opened: it would block
        {"empty.png", "", 0, "not a PNG, JPEG, TGA or BMP image, or a damaged one"},
        {"text.png", "newmtl Skin\n", 12, "not a PNG, JPEG, TGA or BMP image, or a damaged one"},
        {"cut.png", png.data(), png.size() - 20, "damaged PNG ("},
        {"odd_chunk.png", odd_chunk.data(), odd_chunk.size(), "damaged PNG ([1B][5B][32]J: invalid chunk type)"},
        {"no_ihdr.png", no_ihdr.data(), no_ihdr.size(), "damaged PNG (no IHDR)"},
        {"garbage.jpg", jpeg_garbage.data(), jpeg_garbage.size(), "damaged JPEG ("},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        if (c.bytes) write(c.name, std::string(c.bytes, c.size));
        texture = Texture{};
        EXPECT_FALSE(decode_texture_file(path.c_str(), texture, failure)) << c.name;
        EXPECT_EQ(std::string(failure.text).rfind(c.reason, 0), 0u) << c.name << ": " << failure.text;
        EXPECT_EQ(texture.width, 0) << c.name;
    }
}

class TextureLoad : public TextureFile {
protected:
    void SetUp() override {
        TextureFile::SetUp();
        debug_level = 3;
        capture.emplace();  // after the scene's reset, which restores the sinks
    }
    void TearDown() override {
        capture.reset();
        TextureFile::TearDown();
    }
    const std::string& status() const { return capture->status(); }

    std::optional<LogCapture> capture;
    TextureSet set;
};

TEST_F(TextureLoad, AnImageIsDecodedOnceHoweverOftenItIsNamed) {
    const std::string wood = write("wood.png", png_file(three_by_two()));
    const std::string bark = write("bark.bmp", bmp_file(three_by_two()));
    const int32_t first = load_texture(set, wood.c_str(), "of material A in m.mtl");
    ASSERT_GE(first, 0);
    // Once decoded, the file is not read again: its removal changes nothing.
    std::filesystem::remove(wood);
    EXPECT_EQ(load_texture(set, wood.c_str(), "of material B in m.mtl"), first);
    const int32_t other = load_texture(set, bark.c_str(), "of material C in m.mtl");
    EXPECT_GE(other, 0);
    EXPECT_NE(other, first);
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(set.texture(first).width, 3);
    EXPECT_EQ(set.texture(first).rgb, three_by_two().rgb);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(capture->log(), "");
}

TEST_F(TextureLoad, AnImageNotReadIsOneWarningAndMinusOne) {
    const std::string missing = (dir / "wal67ar_small.jpg").string();
    EXPECT_EQ(load_texture(set, missing.c_str(), "of material Skin in spider.mtl"), -1);
    EXPECT_EQ(status(), "texture '" + missing +
                                    "' of material Skin in spider.mtl not read: No such file or directory; the "
                                    "material's colour is used\n");
    capture->clear();
    // Named again, even once the file exists: it was tried, and is not tried again.
    write("wal67ar_small.jpg", jpeg_file(three_by_two(), 90));
    EXPECT_EQ(load_texture(set, missing.c_str(), "of material Leg in spider.mtl"), -1);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(set.count(), 1);
}

TEST_F(TextureLoad, TheWarningShowsFileTextSafely) {
    const std::string odd = (dir / "a\x1b[2Jb.png").string();
    EXPECT_EQ(load_texture(set, odd.c_str(), "of material \x1b[31mred in m.mtl"), -1);
    EXPECT_EQ(status(), "texture '" + (dir / "a\\x1b[2Jb.png").string() +
                                    "' of material \\x1b[31mred in m.mtl not read: No such file or directory; the "
                                    "material's colour is used\n");
}

}  // namespace
