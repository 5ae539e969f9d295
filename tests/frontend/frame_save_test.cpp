/*
 * Checks the picture writer from the bytes of a BMP up to the way files are named and replaced on
 * disk. The first tests read a written file back and compare headers, rows and padding; the later
 * ones set up a folder state, such as a full disk, a read-only folder or names already taken, and
 * compare the folder afterwards. Two promises run through them: a failed save leaves an earlier
 * picture untouched with no stray file beside it, and save_frame picks a free name instead of
 * overwriting. Scene, last_frame_ms and debug_level are globals, so a test sets the ones it relies
 * on before it saves.
 */
#include "frontend/frame_save.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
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
#include "frontend/file_replace.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

// Gives an empty vector when the file cannot be opened, so callers check the size, or compare
// whole contents, before they index.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts four bytes together with the lowest first: 54, 0, 0, 0 reads as 54. The top byte is made
// unsigned before the shift, because a byte of 128 or more moved up by 24 does not fit a signed
// int. There is no range check; the caller must know that at + 3 is inside.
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
        // The folder goes with everything in it, so a test may leave files behind but must have
        // given back write permission and unmounted what it mounted there.
        fs::remove_all(dir);
        reset_scene();
    }
    fs::path dir;
};

TEST_F(FrameSave, BmpLayoutByteForByte) {
    // The widths cover different paddings: 512 needs none, 3 needs three bytes and 1 needs one.
    for (int width : {512, 3, 1}) {
        const int height = 3;
        std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3);
        // A running pattern instead of one colour, so that swapped channels or rows show. At width
        // 3 the rows begin with 1, 64 and 127.
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
        fs::path path = dir / ("w" + std::to_string(width) + ".bmp");
        // write_bmp takes the height before the width.
        ASSERT_EQ(write_bmp(height, width, path.c_str(), image.data()), 1);

        std::vector<uint8_t> b = read_file(path);
        // Rows are padded to a multiple of four bytes. 3 * width + width is such a multiple, so
        // width % 4 also works as the padding: for width 3 it is 9 + 3 = 12, for width 1 it is 3 +
        // 1 = 4.
        const uint32_t row = 3 * width + width % 4;
        // Fatal on purpose, because the code below indexes into b by these sizes. For width 3 the
        // file has 54 + 12 * 3 = 90 bytes.
        ASSERT_EQ(b.size(), 54 + row * height) << width;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le32(b, 2), b.size());
        EXPECT_EQ(le32(b, 6), 0u);  // both reserved fields
        // The pixels start after the 14-byte file header and the 40-byte info header that is
        // checked next.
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
            // With three rows, file row 0 is image row 2. The index 2 - c in the comparison turns
            // red-green-blue into blue-green-red.
            const uint8_t* src = &image[static_cast<size_t>(height - 1 - r) * width * 3];
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(file_row[3 * x + c], src[3 * x + 2 - c]) << width << ' ' << r << ' ' << x;
            for (uint32_t pad = 3 * width; pad < row; ++pad) EXPECT_EQ(file_row[pad], 0) << width;
        }
    }
}

// The picture is 3 wide and 2 high, with only the red byte of its first pixel set. A file row
// takes 9 + 3 = 12 bytes, so the top row is the second one in the file and starts at 54 + 12 = 66,
// with red as the third byte.
TEST_F(FrameSave, RedTopLeftPixelIsTheFirstPixelOfTheLastRow) {
    std::vector<uint8_t> image(3 * 2 * 3, 0);
    image[0] = 255;
    fs::path path = dir / "red.bmp";
    ASSERT_EQ(write_bmp(2, 3, path.c_str(), image.data()), 1);
    std::vector<uint8_t> b = read_file(path);
    ASSERT_EQ(b.size(), 54u + 12u * 2u);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54 + 12, b.begin() + 54 + 15), (std::vector<uint8_t>{0, 0, 255}));
    // Of the 24 bytes after the header exactly one is not zero, which covers the padding as well.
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
        // A device is written in place, not replaced.
        {"/dev/full", "Error writing /dev/full: No space left on device\n"},
    };
    debug_level = 3;
    for (const Case& c : cases) {
        // Not every system has this device. Where it exists it opens normally and then fails each
        // write with "no space left", which reaches the write error and not the open error.
        if (c.path == "/dev/full" && !fs::exists(c.path)) continue;
        testing::internal::CaptureStdout();
        EXPECT_EQ(write_bmp(4, 4, c.path.c_str(), image.data()), 0) << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
    fs::path huge = dir / "huge.bmp";
    // The buffer holds just 48 bytes, so such sizes have to be turned down before any pixel is
    // read. The same goes for a negative height, and in neither case may a file appear.
    EXPECT_EQ(write_bmp(INT_MAX, INT_MAX, huge.c_str(), image.data()), 0);
    EXPECT_EQ(write_bmp(-1, 4, huge.c_str(), image.data()), 0);
    EXPECT_FALSE(fs::exists(huge));
}

TEST_F(FrameSave, WriteFrameRefusesAFrameLargerThanItsBuffer) {
    scene.width = scene.height = 8;
    // Sizes the buffers for 8 x 8, 192 bytes of image. A width of 9 would need 216, more than the
    // frame holds, so write_frame must refuse.
    finish_scene();
    fs::path path = dir / "frame.bmp";
    EXPECT_EQ(write_frame(scene, path.c_str()), 1);
    scene.width = 9;  // the size changed but the buffers were not re-made
    // Removed so that the last check speaks about the second call and not about the file from the
    // first.
    fs::remove(path);
    EXPECT_EQ(write_frame(scene, path.c_str()), 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FrameSave, OutputNameFromSceneNameAndFrameTime) {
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
    // The two times give suffixes of different length: "_42s.bmp" has 8 characters and the one for
    // INT_MIN has 17. The stem has to give way by that much more.
    for (int32_t ms : {42, INT_MIN}) {
        std::string name = std::string(995, 'a') + ".orx";
        std::snprintf(scene.name, sizeof scene.name, "%s", name.c_str());
        // Filled with a letter so that a missing terminator is seen: strnlen would then return the
        // full size of the field, and the size check below would fail.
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

// What a folder holds, by name.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // A directory is listed in no particular order, so the names are sorted to make them
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A tmpfs of the given options mounted on a new folder, unmounted with the record. Only
// root may mount; mounted is false otherwise.
struct SmallMount {
    SmallMount(const fs::path& at, const char* options) : path(at) {
        fs::create_directories(path);
        // The user is checked first, so without root no mount is attempted. The folder exists
        // either way and can still be used as an ordinary one.
        mounted = geteuid() == 0 && mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallMount() {
        // A lazy unmount takes the mount out of the tree even if something still has it open. It
        // runs when the record leaves the test body, before TearDown removes the folder
        // underneath.
        if (mounted) umount2(path.c_str(), MNT_DETACH);
    }
    fs::path path;
    bool mounted = false;
};

// A 16 x 16 picture of one grey.
std::vector<uint8_t> picture(uint8_t grey) { return std::vector<uint8_t>(16 * 16 * 3, grey); }

// Writes zeros until the file system has no room left.
void fill_up(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // A fatal assertion leaves only this function, so the caller has to ask HasFatalFailure and
    // return itself.
    ASSERT_NE(f, nullptr);
    std::vector<char> block(4096, 0);
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
}

// Each round writes a good picture in grey 200, fills the disk, then tries to save grey 10 over
// it. The old file must survive byte for byte, which a writer that empties the target first could
// not manage.
TEST_F(FrameSave, ASaveOntoAFullDiskKeepsTheEarlierPicture) {
    SmallMount disk(dir / "small", "size=64k");
    if (!disk.mounted) GTEST_SKIP() << "a small tmpfs needs root and mount";
    scene.width = scene.height = 16;
    finish_scene();
    std::snprintf(scene.name, sizeof scene.name, "%s", (disk.path / "room.orx").c_str());
    last_frame_ms = 42;
    // Over a good picture of the same name on a full disk: replaced as BMP and as PNG, and
    // beside it (the generated name is taken) by save_frame.
    const char* const generated = "room.orx_42s.bmp";
    const std::vector<uint8_t> later = picture(10);
    // save_frame takes its pixels from the scene, so the later picture is put there for the round
    // that uses the generated name.
    std::copy(later.begin(), later.end(), scene.frame_image.begin());
    debug_level = 4;
    for (const std::string& name : std::vector<std::string>{"shot.bmp", "shot.png", generated}) {
        const std::string path = (disk.path / name).string();
        ASSERT_EQ(write_picture(16, 16, path.c_str(), picture(200).data()), 1) << name;
        const std::vector<uint8_t> good = read_file(path);
        fill_up(disk.path / "filler");
        if (HasFatalFailure()) return;
        LogCapture capture;
        if (name == generated)
            EXPECT_EQ(save_frame(scene), 0);
        else
            EXPECT_EQ(write_picture(16, 16, path.c_str(), later.data()), 0) << name;
        EXPECT_EQ(read_file(path), good) << name;
        std::vector<std::string> left = {name, "filler"};
        // Just the picture and the filler may remain; a half-written temporary file would show up
        // as a third name.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(names_in(disk.path), left) << name;
        EXPECT_EQ(capture.log(), "Error writing " + path + ": No space left on device\n") << name;
        // The filler has to go as well, or the next round could not write its good picture.
        for (const std::string& name : names_in(disk.path)) fs::remove(disk.path / name);
    }
}

TEST_F(FrameSave, AnUnwritableFolderKeepsItsPictureAndTakesNoOther) {
    // Root writes into any folder: for root the folder is a file system mounted read-only.
    const bool root = geteuid() == 0;
    SmallMount disk(dir / "locked", "size=64k");
    if (root && !disk.mounted) GTEST_SKIP() << "no tmpfs could be mounted";
    const fs::path shot = disk.path / "shot.bmp";
    ASSERT_EQ(write_picture(16, 16, shot.c_str(), picture(200).data()), 1);
    const std::vector<uint8_t> good = read_file(shot);
    // The folder is locked only after the good picture is in it. For root the mount is switched to
    // read-only, and for others the folder loses its write permission, which still allows reading
    // and listing; the two give different error texts.
    if (root)
        ASSERT_EQ(mount(nullptr, disk.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    else
        fs::permissions(disk.path, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string reason = root ? "Read-only file system" : "Permission denied";

    scene.width = scene.height = 16;
    finish_scene();
    std::snprintf(scene.name, sizeof scene.name, "%s", (disk.path / "room.orx").c_str());
    last_frame_ms = 42;
    debug_level = 4;
    LogCapture capture;
    EXPECT_EQ(write_picture(16, 16, shot.c_str(), picture(10).data()), 0);
    EXPECT_EQ(save_frame(scene), 0);
    EXPECT_EQ(capture.log(), "Error opening file " + shot.string() + ": " + reason + "\n" + "Error opening file " +
                                 (disk.path / "room.orx_42s.bmp").string() + ": " + reason + "\n");
    EXPECT_EQ(read_file(shot), good);
    EXPECT_EQ(names_in(disk.path), std::vector<std::string>{"shot.bmp"});
    // Without write permission TearDown could not delete the picture. In root's case the mount
    // simply goes away with disk.
    if (!root) fs::permissions(disk.path, fs::perms::owner_all);
}

// save_frame's name is the scene's and the frame time's; a file of that name, of any kind,
// is never replaced: the first free numbered name is taken instead.
TEST_F(FrameSave, SaveFrameTakesTheFirstFreeNumberedName) {
    scene.width = scene.height = 4;
    finish_scene();
    std::snprintf(scene.name, sizeof scene.name, "%s", (dir / "room.orx").c_str());
    last_frame_ms = 42;
    // A name in there ending in "/" is created as a folder and one ending in "@" as a link to a
    // missing target; the mark is not part of the name. A check that follows links would call the
    // dangling one free, though the name is taken.
    const struct {
        std::vector<std::string> there;
        const char* written;
    } cases[] = {
        {{}, "room.orx_42s.bmp"},
        {{"room.orx_42s.bmp"}, "room.orx_42s-2.bmp"},
        {{"room.orx_42s.bmp", "room.orx_42s-2.bmp"}, "room.orx_42s-3.bmp"},
        {{"room.orx_42s-2.bmp"}, "room.orx_42s.bmp"},
        {{"room.orx_42s.bmp", "room.orx_42s-3.bmp"}, "room.orx_42s-2.bmp"},
        {{"room.orx_42s.bmp/"}, "room.orx_42s-2.bmp"},    // a folder
        {{"room.orx_42s.bmp@"}, "room.orx_42s-2.bmp"},    // a link to nowhere
    };
    debug_level = 4;
    for (const auto& c : cases) {
        // Each row starts from an empty folder, so the picture saved for the row before does not
        // use up a name.
        for (const std::string& name : names_in(dir)) fs::remove_all(dir / name);
        for (std::string name : c.there) {
            const char kind = name.back();
            if (kind == '/' || kind == '@') name.pop_back();
            if (kind == '/')
                fs::create_directory(dir / name);
            else if (kind == '@')
                fs::create_symlink(dir / "nowhere", dir / name);
            else
                std::ofstream(dir / name) << "keep";
        }
        LogCapture capture;
        ASSERT_EQ(save_frame(scene), 1) << c.written;
        const fs::path written = dir / c.written;
        EXPECT_EQ(scene.outname, written.string());
        EXPECT_EQ(capture.log(), "saved " + written.string() + "\n");
        EXPECT_EQ(fs::file_size(written), 54u + 4u * 3u * 4u) << c.written;
        for (const std::string& name : c.there) {
            // Plain files were made with the four bytes "keep", so a size of 4 shows that the save
            // did not write over them.
            if (name.back() != '/' && name.back() != '@') {
                EXPECT_EQ(read_file(dir / name).size(), 4u) << name;
            }
        }
        // Exactly one entry more than before: the picture is there and no temporary file is left
        // beside it.
        EXPECT_EQ(names_in(dir).size(), c.there.size() + 1) << c.written;
    }
}

TEST_F(FrameSave, NumberedNamesPutTheCounterBeforeTheExtension) {
    // kPathSize - 13 letters and the 12 characters of ".orx_42s.bmp" fill the field up to its
    // terminator. To fit "-2" the stem loses two letters: 993 characters and the 6 of "-2.bmp"
    // make 999 again.
    const std::string long_name = std::string(kPathSize - 13, 'a') + ".orx_42s.bmp";  // the field's 999
    const struct {
        std::string name;
        int n;
        std::string numbered;
    } cases[] = {
        {"scenes/a.orx_6s.bmp", 1, "scenes/a.orx_6s.bmp"},
        {"scenes/a.orx_6s.bmp", 2, "scenes/a.orx_6s-2.bmp"},
        {"a_6s.bmp", 12, "a_6s-12.bmp"},
        {"my.scenes/frame", 3, "my.scenes/frame-3"},
        {"dir/.hidden", 2, "dir/.hidden-2"},
        // The stem gives way: the name stays within the field and keeps its extension.
        {long_name, 2, long_name.substr(0, kPathSize - 7) + "-2.bmp"},
    };
    for (const auto& c : cases) {
        char out[kPathSize];
        numbered_name(c.name.c_str(), c.n, out);
        EXPECT_EQ(out, c.numbered) << c.name << " " << c.n;
    }
}

// The permissions are those fopen would leave: a new file's 0666 less the umask (mkstemp's
// 0600 would hide pictures from everyone else), a replaced file's own. A link still names
// the file it named.
TEST_F(FrameSave, PermissionsAreFopensAndALinkKeepsPointingAtTheFile) {
    const fs::path real = dir / "real.bmp", link = dir / "shot.bmp";
    // For a new file the umask decides: 0666 less 022 is 0644. Where a file existed its own bits
    // win, even against a stricter umask: 0664 stays 0664 under 077.
    const struct {
        mode_t umask;
        mode_t before;  // 0: no file there
        mode_t after;
    } cases[] = {{022, 0, 0644}, {077, 0, 0600}, {0, 0, 0666}, {022, 0640, 0640}, {077, 0664, 0664}};
    for (const auto& c : cases) {
        fs::remove(real);
        if (c.before) {
            std::ofstream(real) << "old";
            // Set explicitly, because the mode the stream created the file with depends on the
            // umask the test was started under.
            fs::permissions(real, static_cast<fs::perms>(c.before));
        }
        const mode_t saved = umask(c.umask);
        EXPECT_EQ(write_picture(16, 16, real.c_str(), picture(9).data()), 1) << c.umask;
        // The umask belongs to the whole process, so it is put back right after the one call it is
        // meant for.
        umask(saved);
        struct stat st;
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after) << c.umask << " " << c.before;
    }
    fs::create_symlink(real, link);
    ASSERT_EQ(write_picture(16, 16, link.c_str(), picture(7).data()), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), read_file(link));
    // A row is 48 bytes and needs no padding, so the last byte of the file is a pixel and shows
    // that the new picture arrived in the real file through the link.
    EXPECT_EQ(read_file(real).back(), 7);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"real.bmp", "shot.bmp"}));
}

}  // namespace
