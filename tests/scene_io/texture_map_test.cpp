/*
 * Checks how a map line of a material library becomes a file path with a scale and an offset, and
 * which messages go to stderr on the way. The first test feeds single lines to the map reader, the
 * second calls the path resolver directly, and the last goes through the whole library reader with
 * a file on disk. Messages are compared as complete text, so an extra or missing one fails as
 * well. Paths are only built, not opened, so no texture has to exist.
 */
#include "scene_io/texture_map.h"

#include <gtest/gtest.h>

#include <string>

#include "scene_io/mtl_reader.h"
#include "scene_io_fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(TextureMap, OptionsQuotesBackslashesAndRelativePaths) {
    using namespace std::string_literals;
    const char* lib = "models/lib.mtl";
    const std::string at = "models/lib.mtl:3: ";
    std::string all_skipped_options, all_skipped_messages;
    // Chains the options that are skipped into one line and collects one message for each in the
    // same order. The "-s 4 4" added after them in the table shows that reading resumes at the
    // right word.
    for (const char* option : {"-mm 0 1", "-t 1 1 1", "-bm 0.5", "-boost 2", "-blendu off", "-blendv on", "-cc on",
                               "-clamp on", "-imfchan r", "-texres 512", "-type sphere"}) {
        all_skipped_options += option + " "s;
        // The message names the option alone, so "-mm 0 1" is cut at its first space to "-mm".
        const std::string word(option, std::string(option).find(' '));
        all_skipped_messages += at + "map_Kd option " + word + " skipped: not used here\n";
    }
    // A word counts as an option's number only if all of it is one: in "-s 2 2x.png" the scale
    // takes 2 and "2x.png" is the file name. A number may be negative, so in "-o -0.5 -s" the -0.5
    // is a value and -s the next option. The third number of -s and -o is read but has no place in
    // the result.
    const struct {
        // A std::string rather than a char pointer, because one case holds a NUL in the middle;
        // the file name ends there.
        std::string text;
        const char* path;  // empty: no map read
        float scale[2], offset[2];
        std::string err;
    } cases[] = {
        {"tex.png\n", "models/tex.png", {1, 1}, {0, 0}, ""},
        {"  my tex.png \t\r\n", "models/my tex.png", {1, 1}, {0, 0}, ""},
        {"\"my tex.png\"\n", "models/my tex.png", {1, 1}, {0, 0}, ""},
        {"\" spaced .png\"", "models/ spaced .png", {1, 1}, {0, 0}, ""},
        {".\\wal67ar_small.jpg\r\n", "models/wal67ar_small.jpg", {1, 1}, {0, 0}, ""},
        {"textures\\wood\\oak.jpg", "models/textures/wood/oak.jpg", {1, 1}, {0, 0}, ""},
        {"./textures//./oak.jpg", "models/textures/oak.jpg", {1, 1}, {0, 0}, ""},
        {"../shared/oak.jpg", "models/../shared/oak.jpg", {1, 1}, {0, 0}, ""},
        {"/srv/oak.jpg", "/srv/oak.jpg", {1, 1}, {0, 0}, ""},
        {"-s 2 3 1 -o 0.5 0.25 0 t.png", "models/t.png", {2, 3}, {0.5f, 0.25f}, ""},
        {"-s 2 t.png", "models/t.png", {2, 1}, {0, 0}, ""},
        {"-o -0.5 -s 1e1 2.5e-1 t.png", "models/t.png", {10, 0.25f}, {-0.5f, 0}, ""},
        {"-s 2 2 1 2tex.png", "models/2tex.png", {2, 2}, {0, 0}, ""},
        {"-s 2 2x.png", "models/2x.png", {2, 1}, {0, 0}, ""},
        {"-s t.png", "models/t.png", {1, 1}, {0, 0}, at + "map_Kd option -s needs a number; it is left out\n"},
        {all_skipped_options + "-s 4 4 t.png", "models/t.png", {4, 4}, {0, 0}, all_skipped_messages},
        {"-halo 1 2 t.png", "models/t.png", {1, 1}, {0, 0},
         at + "map_Kd: unknown option -halo skipped, with the numbers after it\n"},
        {"\"a b.png\" extra", "models/a b.png", {1, 1}, {0, 0},
         at + "map_Kd: ' extra' after the quoted file name ignored\n"},
        {"\"open.png", "models/open.png", {1, 1}, {0, 0},
         at + "map_Kd: the quote before the file name is not closed; the name runs to the end of the line\n"},
        {"t.png\0junk"s, "models/t.png", {1, 1}, {0, 0}, ""},
        {"", "", {}, {}, at + "map_Kd needs a file name\n"},
        {"  \r\n", "", {}, {}, at + "map_Kd needs a file name\n"},
        {"\"\"", "", {}, {}, at + "map_Kd needs a file name\n"},
        {"-clamp on", "", {}, {}, at + "map_Kd option -clamp skipped: not used here\n" + at + "map_Kd needs a file name\n"},
        {std::string(kMaxMapText + 1, 'a'), "", {}, {},
         at + "map_Kd: line longer than 4096 characters; the map is left out\n"},
    };
    for (const auto& c : cases) {
        // A line that names no file leaves the map it had.
        TextureMap map{"earlier.png", {7, 7}, {7, 7}};
        CaptureStderr();
        const bool read = read_texture_map("map_Kd", c.text, lib, 3, map);
        EXPECT_EQ(GetCapturedStderr(), c.err) << c.text;
        // An empty expected path stands for a refused line, for which the reader returns false.
        EXPECT_EQ(read, c.path[0] != '\0') << c.text;
        if (!read) {
            EXPECT_EQ(map.path, "earlier.png") << c.text;
            EXPECT_EQ(map.scale[0], 7) << c.text;
            continue;
        }
        EXPECT_EQ(map.path, c.path) << c.text;
        // A part the line doesn't give goes back to its default instead of keeping the earlier 7:
        // "-s 2" gives a scale of 2 and 1, and without -o the offset is 0 and 0.
        EXPECT_EQ(map.scale[0], c.scale[0]) << c.text;
        EXPECT_EQ(map.scale[1], c.scale[1]) << c.text;
        EXPECT_EQ(map.offset[0], c.offset[0]) << c.text;
        EXPECT_EQ(map.offset[1], c.offset[1]) << c.text;
    }
}

// The name is joined to the library's folder, and "." parts and doubled slashes drop out of both.
// Backslashes become slashes in the name alone, and this comes before the test for an absolute
// path: "\abs\t.png" turns into "/abs/t.png" and the library's folder is not used. If nothing
// remains, the result is ".".
TEST(TextureMap, PathsResolveAgainstTheLibrarysFolder) {
    const struct {
        const char *library, *name, *path;
    } cases[] = {
        {"lib.mtl", "t.png", "t.png"},
        {"./lib.mtl", ".\\t.png", "t.png"},
        {"a//b/lib.mtl", "t.png", "a/b/t.png"},
        {"/models/lib.mtl", "sub/t.png", "/models/sub/t.png"},
        {"/models/lib.mtl", "\\abs\\t.png", "/abs/t.png"},
        {"odd\\dir/lib.mtl", "t.png", "odd\\dir/t.png"},  // the library's own path is a real one: kept
        {"lib.mtl", ".", "."},
        {"lib.mtl", "", "."},
        {"/lib.mtl", "t", "/t"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_texture_path(c.library, c.name), c.path) << c.library << " " << c.name;
}

class MtlMaps : public SceneFiles {};

// The reader hands map_Kd and map_Ka to the map reader, joining a line longer than its
// buffer, and reads on after a line too long for a map.
TEST_F(MtlMaps, TheReaderReadsDiffuseAndAmbientMaps) {
    const std::string long_name = std::string(600, 'n') + ".png";
    const std::string lib = write("lib.mtl", "newmtl Skin\nmap_Kd -s 2 2 1 .\\skin.jpg\nmap_Ka \"amb ient.png\"\n"
                                             "newmtl Long\nmap_Kd " + long_name + "\nmap_Ka " +
                                             std::string(kMaxMapText + 10, 'x') + "\nKd 0.5 0.5 0.5\n");
    MaterialList materials;
    CaptureStderr();
    ASSERT_EQ(read_mtl_file(lib.c_str(), materials), 1);
    EXPECT_EQ(GetCapturedStderr(), lib + ":6: map_Ka: line longer than 4096 characters; the map is left out\n");
    // An assertion that stops the test, since the items are indexed next.
    ASSERT_EQ(materials.count(), 2);
    const Material& skin = *materials.items[0];
    EXPECT_EQ(skin.diffuse_map.path, (dir / "skin.jpg").string());
    EXPECT_EQ(skin.diffuse_map.scale[1], 2);
    EXPECT_EQ(skin.ambient_map.path, (dir / "amb ient.png").string());
    const Material& long_lines = *materials.items[1];
    EXPECT_EQ(long_lines.diffuse_map.path, (dir / long_name).string());
    // The oversized map is left out whole, not shortened, so the path stays empty as in a new
    // material.
    EXPECT_EQ(long_lines.ambient_map.path, "");
    EXPECT_EQ(long_lines.kd.r, 0.5f);  // the line after the long one is read as usual
}

}  // namespace
