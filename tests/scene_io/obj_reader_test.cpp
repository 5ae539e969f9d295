/*
 * Checks what load_model makes of OBJ text and its material libraries, and what it prints about
 * bad or unknown lines. The ObjReader fixture's load writes the text to a file, reads it into the
 * shared model and keeps the captured stdout and stderr, which the tests compare with messages
 * that carry the file's path and line number. Many texts are therefore built so that their line
 * count is known. split_path is tested alone, and the last test uses dump to compare whole models
 * read with different part sizes.
 */
#include "scene_io/obj_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_io/text_file.h"
#include "scene_io_fixture.h"
#include "support/log_capture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The model lives through a whole test, so a second load goes into a model that is already filled
// and has to replace its contents; the tests that load in a loop depend on this.
class ObjReader : public SceneFiles {
protected:
    // Loads the OBJ text; what the reader printed is kept in out and err.
    int load(const std::string& text, const std::string& name = "model.obj") {
        // The path is kept because the reader's messages begin with it.
        path = write(name, text);
        // Google Test allows one capture of each stream at a time, so both are ended below before
        // load returns and can be called again.
        CaptureStdout();
        CaptureStderr();
        int result = load_model(path.c_str(), model);
        out = GetCapturedStdout();
        err = GetCapturedStderr();
        return result;
    }
    bool err_has(const std::string& text) const { return err.find(text) != std::string::npos; }

    ModelData model;
    std::string path, out, err;
};

// Copies a plain array into a vector, which EXPECT_EQ compares by value and prints on failure. The
// array must hold at least n entries.
std::vector<int32_t> first(const int32_t* values, int n) { return {values, values + n}; }

constexpr const char* kThreeVertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

TEST_F(ObjReader, FaceIndexForms) {
    std::string prefix = kThreeVertices;
    // The lists differ in length (3 vertices, 6 texture coordinates, 9 normals), so an index taken
    // against the wrong one shows: -1 as a texture index gives 5, but would give 8 among the
    // normals.
    for (int i = 0; i < 6; ++i) prefix += "vt 0 0\n";
    for (int i = 0; i < 9; ++i) prefix += "vn 0 0 1\n";
    // Numbers in the file count from 1 and are stored from 0. Negative ones count back from the
    // records read so far: -3 among three vertices is 0. A part left out is stored as -1.
    const struct {
        const char* face;
        std::vector<int32_t> vertex, tex, normal;
    } cases[] = {
        {"f 1 2 3", {0, 1, 2}, {-1, -1, -1}, {-1, -1, -1}},
        {"f -3 -2 -1", {0, 1, 2}, {-1, -1, -1}, {-1, -1, -1}},
        {"f 1/4/7 2/5/8 3/6/9", {0, 1, 2}, {3, 4, 5}, {6, 7, 8}},
        {"f 1//7 2//8 3//9", {0, 1, 2}, {-1, -1, -1}, {6, 7, 8}},
        {"f 1/4 2/5 3/-1", {0, 1, 2}, {3, 4, 5}, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(load(prefix + c.face + "\n"), 1);
        ASSERT_EQ(model.faces.size(), 1u) << c.face;
        const ObjFace& f = *model.faces[0];
        EXPECT_EQ(f.corner_count, 3) << c.face;
        EXPECT_EQ(first(f.vertex, 3), c.vertex) << c.face;
        EXPECT_EQ(first(f.tex, 3), c.tex) << c.face;
        EXPECT_EQ(first(f.normal, 3), c.normal) << c.face;
        EXPECT_EQ(f.material, -1) << c.face;
        EXPECT_EQ(err, "") << c.face;
    }
}

TEST_F(ObjReader, IndicesThatNameNothingBecomeMinusOneAndAreReported) {
    // The message quotes the number as the file has it, before any conversion. A word that is no
    // number counts as 0, which names nothing, since the first vertex is 1. A bad texture or
    // normal index leaves the vertex indices of its corner intact.
    const struct {
        const char* face;
        std::vector<int32_t> vertex;
        const char* message;
    } cases[] = {
        {"f 1 2 4", {0, 1, -1}, ":4: f names vertex 4 of 3\n"},
        {"f 0 2 3", {-1, 1, 2}, ":4: f names vertex 0 of 3\n"},
        {"f -4 2 3", {-1, 1, 2}, ":4: f names vertex -4 of 3\n"},
        {"f x 2 3", {-1, 1, 2}, ":4: f names vertex 0 of 3\n"},
        {"f 1/1 2 3", {0, 1, 2}, ":4: f names texture 1 of 0\n"},
        {"f 1 2 3//5", {0, 1, 2}, ":4: f names normal 5 of 0\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(load(std::string(kThreeVertices) + c.face + "\n"), 1);
        ASSERT_EQ(model.faces.size(), 1u);
        EXPECT_EQ(first(model.faces[0]->vertex, 3), c.vertex) << c.face;
        // Compared whole, so one bad index gives one message and nothing else.
        EXPECT_EQ(err, path + c.message) << c.face;
    }
}

// Faces of any number of corners are read whole, also from lines far longer than the
// line buffer, whose words are cut between pieces wherever the cuts fall.
TEST_F(ObjReader, FacesOfAnyNumberOfCornersAreReadWhole) {
    // 9 corners fit one piece of 499 characters in both forms. With 66 the short form takes 191
    // characters at pad 1 and still fits, but the v/t/n form takes 569 and is cut; with 300 both
    // are cut.
    for (int corners : {9, 66, 300}) {
        for (bool full_form : {false, true}) {
            // Each further blank moves the words along by one character, so the cuts fall at
            // different places within an index word.
            for (int pad = 1; pad <= 4; ++pad) {
                std::string text;
                for (int i = 0; i < corners; ++i) text += "v " + std::to_string(i) + " 0 0\nvt 0 0\nvn 0 0 1\n";
                text += "f" + std::string(pad, ' ');
                for (int i = 1; i <= corners; ++i) {
                    const std::string n = std::to_string(i);
                    text += (full_form ? n + "/" + n + "/" + n : n) + " ";
                }
                text += "\nbogus\n";
                SCOPED_TRACE(std::to_string(corners) + (full_form ? " v/t/n" : " v") + " pad " + std::to_string(pad));
                ASSERT_EQ(load(text), 1);
                ASSERT_EQ(model.faces.size(), 1u);
                const ObjFace& f = *model.faces[0];
                ASSERT_EQ(f.corner_count, corners);
                for (int i = 0; i < corners; ++i) {
                    ASSERT_EQ(f.vertex[i], i);
                    ASSERT_EQ(f.tex[i], full_form ? i : -1);
                    ASSERT_EQ(f.normal[i], full_form ? i : -1);
                }
                EXPECT_EQ(err, "");
                // The face is one line, however many pieces it arrived in.
                EXPECT_EQ(out, "Unknown command 'bogus' in scene code at line " + std::to_string(3 * corners + 2) +
                                   ": \"bogus\".\n");
            }
        }
    }
}

TEST_F(ObjReader, OwnRecords) {
    // The first word of sp and pl names a vertex, the later ones normals. The -2 in the second sp
    // line thus counts back among the two normals to 0; among the three vertices it would give 1.
    ASSERT_EQ(load(std::string(kThreeVertices) +
                   "vn 0 3 4\nvn 0 0 1\nvt 0.5 0.25\n"
                   "sp 1 1 2\nsp 2/1 -2\npl 3 2\np 1 2 3\nlp 2\nld 3 2\nlq 1 2 3\nc 1 2 2\nc 3 1 1\n"),
              1);
    ASSERT_EQ(model.spheres.size(), 2u);
    EXPECT_EQ(model.spheres[0]->centre, 0);
    EXPECT_EQ(model.spheres[0]->normal_a, 0);
    EXPECT_EQ(model.spheres[0]->normal_b, 1);
    EXPECT_EQ(model.spheres[1]->centre, 1);
    EXPECT_EQ(model.spheres[1]->normal_a, 0);
    // One normal is enough for sp: the second stays -1 and, as err is empty below, nothing is
    // reported.
    EXPECT_EQ(model.spheres[1]->normal_b, -1);
    EXPECT_EQ(model.spheres[1]->tex[0], 0);
    ASSERT_EQ(model.planes.size(), 1u);
    EXPECT_EQ(model.planes[0]->centre, 2);
    ASSERT_EQ(model.point_lights.size(), 1u);
    EXPECT_EQ(model.point_lights[0]->vertex, 1);
    ASSERT_EQ(model.disc_lights.size(), 1u);
    EXPECT_EQ(model.disc_lights[0]->vertex, 2);
    EXPECT_EQ(model.disc_lights[0]->normal, 1);
    ASSERT_EQ(model.quad_lights.size(), 1u);
    // lq takes fewer corners than it has room for; the places not given hold -1.
    EXPECT_EQ(first(model.quad_lights[0]->vertex, 4), (std::vector<int32_t>{0, 1, 2, -1}));
    ASSERT_TRUE(model.camera);  // the later c line wins
    // From "c 3 1 1": the first two words name vertices, the third a normal.
    EXPECT_EQ(model.camera->position, 2);
    EXPECT_EQ(model.camera->look_at, 0);
    EXPECT_EQ(model.camera->up, 0);
    ASSERT_EQ(model.tex_coords.size(), 1u);
    EXPECT_EQ(model.tex_coords[0]->v, 0.25f);
    EXPECT_EQ(out, "");  // p is accepted silently
    EXPECT_EQ(err, "");
}

TEST_F(ObjReader, MissingAndSurplusWordsAreReported) {
    ASSERT_EQ(load("v 1 2\nvn\nld 1\nc 1 1 2 1\nlp\nsp 1\nusemtl\nmtllib\nlq 1 1 1 1 1 1 1 1 1\n"), 1);
    ASSERT_EQ(model.vertices.size(), 1u);  // kept, so later vertex numbers hold
    EXPECT_EQ(*model.vertices[0], (Vec3{1, 2, 0}));
    // The bare vn still adds a normal, which is why the c line is told "2 of 1" and not "2 of 0".
    ASSERT_EQ(model.normals.size(), 1u);
    ASSERT_EQ(model.disc_lights.size(), 1u);
    // An incomplete record is kept too, with -1 in the place of the index that is missing or names
    // nothing.
    EXPECT_EQ(model.disc_lights[0]->normal, -1);
    ASSERT_TRUE(model.camera);
    EXPECT_EQ(model.camera->up, -1);
    ASSERT_EQ(model.point_lights.size(), 1u);
    EXPECT_EQ(model.point_lights[0]->vertex, -1);
    EXPECT_EQ(model.spheres[0]->normal_a, -1);
    // Searched for one by one, so neither the order of the messages nor the rest of their wording
    // is fixed here.
    for (const char* message : {":1: v needs 3 numbers", ":2: vn needs 3 numbers", ":3: ld needs 2 index words",
                                ":4: c takes at most 3 index words", ":4: c names normal 2 of 1", ":5: lp needs",
                                ":6: sp needs 2 index words", ":7: usemtl needs", ":8: mtllib needs",
                                ":9: lq takes at most 8 index words"})
        EXPECT_TRUE(err_has(path + message)) << message << "\n" << err;
}

TEST_F(ObjReader, CommentsAndUnknownRecords) {
    ASSERT_EQ(load("# a comment\n#comment\n\n   \nbogus 1 2\n  vx\tq\nv 1 2 3\n"), 1);
    // The quoted text runs from the start of the line to the end of the unknown word: leading
    // blanks stay, the words after it are left out.
    EXPECT_EQ(out,
              "Unknown command 'bogus' in scene code at line 5: \"bogus\".\n"
              "Unknown command 'vx' in scene code at line 6: \"  vx\".\n");
    EXPECT_EQ(model.vertices.size(), 1u);
}

TEST_F(ObjReader, LongLinesArriveInPieces) {
    // 7 characters of record and 492 blanks fill one piece exactly, so the second record starts
    // the next piece and is read as a line of its own.
    std::string first_piece = "v 1 2 3" + std::string(499 - 7, ' ');
    ASSERT_EQ(load(first_piece + "v 4 5 6\nv 7 8 9\nbogus\n"), 1);
    ASSERT_EQ(model.vertices.size(), 3u);
    EXPECT_EQ(*model.vertices[1], (Vec3{4, 5, 6}));
    EXPECT_EQ(err, path + ":1: line longer than 499 characters; the rest is read as the next line\n");
    // bogus is on the file's third line. A face that runs on over several pieces is counted once
    // instead, as FacesOfAnyNumberOfCornersAreReadWhole shows.
    EXPECT_NE(out.find("at line 4"), std::string::npos);  // the piece counted as a line
}

// The file is read in blocks; lines, pieces and CR LF pairs run across their ends.
TEST_F(ObjReader, LinesAcrossBlockEnds) {
    const std::string full = "v 4 5 6" + std::string(492, ' ');  // 499 characters
    // Shift -1 leaves both CR and LF in the first block, 0 parts them at its end, and 1 puts both
    // in the second.
    for (int shift : {-1, 0, 1}) {
        // The CR after the full line is the last character of the first block, or next to it.
        const size_t full_at = TextReader::kBlock - 1 + shift - full.size();
        std::string text;
        int lines = 0;
        // Stops with 2 to 9 characters still to fill before full_at. The comment line below needs
        // at least 2, its sign and its line end, so the count of dashes lies between 0 and 7 and
        // cannot wrap below zero.
        for (; text.size() + 10 <= full_at; ++lines) text += "v 1 2 3\n";
        text += "#" + std::string(full_at - text.size() - 2, '-') + "\n";
        ASSERT_EQ(text.size(), full_at);
        const int vertices = lines;
        lines += 1;
        // The full line has exactly 499 characters before its CR LF and must not count as too
        // long. The one with 593 blanks has 600, so it is reported once and counts as two lines.
        text += full + "\r\n" + "v 7 8 9\r\n" + "v 1 1 1" + std::string(593, ' ') + "\r\n" + "bogus\r\n";
        ASSERT_EQ(load(text), 1);
        // The filler vertices and the three of the lines just added.
        ASSERT_EQ(model.vertices.size(), static_cast<size_t>(vertices + 3)) << shift;
        EXPECT_EQ(*model.vertices[vertices], (Vec3{4, 5, 6})) << shift;
        EXPECT_EQ(*model.vertices[vertices + 1], (Vec3{7, 8, 9})) << shift;
        // After the filler and its comment come the full line (+1), "v 7 8 9" (+2), the long line
        // (+3), its rest (+4) and bogus (+5).
        EXPECT_EQ(err, path + ":" + std::to_string(lines + 3) +
                           ": line longer than 499 characters; the rest is read as the next line\n")
            << shift;
        EXPECT_EQ(out, "Unknown command 'bogus' in scene code at line " + std::to_string(lines + 5) + ": \"bogus\".\n")
            << shift;
    }
}

// A NUL byte ends the word it is in; the rest of the line reads on.
TEST_F(ObjReader, NulBytesEndTheirWord) {
    using namespace std::string_literals;
    // The s suffix keeps the text whole: as a plain literal it would end at its first NUL. The
    // first number's word is cut to "1", and 2 and 3 still land in y and z.
    ASSERT_EQ(load("v 1\0x 2 3\nbo\0gus 1\n"s), 1);
    ASSERT_EQ(model.vertices.size(), 1u);
    EXPECT_EQ(*model.vertices[0], (Vec3{1, 2, 3}));
    EXPECT_EQ(out, "Unknown command 'bo' in scene code at line 2: \"bo\".\n");
}

TEST_F(ObjReader, CrLfReadsAsLf) {
    const std::string text = "mtllib m.mtl\nv 1 2 3\r\nv 4 5 6\nusemtl red\nf 1 2 1\n";
    const std::string library = "newmtl red\nKd 1 0 0\nmap_Ka tex.png\n";
    write("m.mtl", with_crlf(library));
    ASSERT_EQ(load(with_crlf(text)), 1);
    ASSERT_EQ(model.materials.count(), 1);
    // The stored name includes its line end, and that is a lone LF even though the file had CR LF.
    EXPECT_STREQ(model.materials.items[0]->name, "red\n");
    EXPECT_EQ(model.materials.items[0]->ambient_map.path, (dir / "tex.png").string());
    EXPECT_EQ(model.faces[0]->material, 0);
    EXPECT_EQ(*model.vertices[1], (Vec3{4, 5, 6}));
    EXPECT_EQ(err, "");
}

TEST_F(ObjReader, BinaryAndUtf16InputEndCleanly) {
    std::string binary;
    // A fixed formula instead of random bytes, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + i / 13) & 0xff);
    // More NULs than a line piece holds, then a last line without a line end.
    binary += std::string(700, '\0') + "f 1 2 3";
    EXPECT_EQ(load(binary), 1);
    EXPECT_NE(out.find("Unknown command"), std::string::npos);

    // A little-endian byte order mark, then each character followed by a zero byte. The reader
    // does not decode this: the load succeeds and the words come out as unknown commands.
    std::string utf16 = "\xff\xfe";
    for (char c : std::string("v 1 2 3\nf 1 1 1\n")) utf16 += std::string{c, '\0'};
    EXPECT_EQ(load(utf16), 1);
    EXPECT_NE(out.find("Unknown command"), std::string::npos);
}

TEST_F(ObjReader, MaterialLibraries) {
    // Kd stands before the first newmtl on purpose, so there is no material for it to set. redish
    // is followed at once by red, so it gets no values of its own.
    write("lib.mtl",
          "Kd 1 1 1\n# comment\n#comment\n// comment\n"
          "newmtl redish\nnewmtl red\nKa 0.1 0.2 0.3\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 12\nd 0.25\nr 0.3\n"
          "sharpness 500\nNi 1.5\nmap_Ka t.png\nillum 2\n");
    debug_level = 3;  // the library's path is logged at level 3
    // usemtl is resolved when its line is read: the same name finds nothing before mtllib and a
    // material after it.
    ASSERT_EQ(load("v 0 0 0\nusemtl red\nf 1 1 1\nmtllib lib.mtl\nusemtl red\nf 1 1 1\nusemtl blue\nf 1 1 1\n", "m.obj"), 1);
    EXPECT_EQ(out, (dir / "lib.mtl").string() + "\nskipped 1 line of kind illum in " + (dir / "lib.mtl").string() + "\n");
    ASSERT_EQ(model.faces.size(), 3u);
    EXPECT_EQ(model.faces[0]->material, -1);  // before any library
    EXPECT_EQ(model.faces[1]->material, 0);   // the first name beginning with "red"
    EXPECT_EQ(model.faces[2]->material, -1);
    ASSERT_EQ(model.materials.count(), 2);
    const Material& red = *model.materials.items[1];
    EXPECT_STREQ(red.name, "red\n");
    EXPECT_EQ(red.ka.b, 0.3f);
    EXPECT_EQ(red.kd.r, 1);
    EXPECT_EQ(red.ks.g, 0.5f);
    EXPECT_EQ(red.ns, 12);
    EXPECT_EQ(red.d, 0.25f);
    EXPECT_EQ(red.r, 0.3f);
    EXPECT_EQ(red.sharpness, 500);
    EXPECT_EQ(red.ni, 1.5f);
    EXPECT_EQ(red.ambient_map.path, (dir / "t.png").string());
    // redish had no lines of its own, so it shows the values a new material starts with.
    const Material& defaults = *model.materials.items[0];
    EXPECT_EQ(defaults.kd.r, 0.8f);
    EXPECT_EQ(defaults.sharpness, 1000);
    std::string lib = (dir / "lib.mtl").string();
    // In a library "# comment" and "// comment" pass silently, while "#comment" without the blank
    // is reported; in an OBJ file that form is silent too. illum is summed up on stdout instead.
    EXPECT_EQ(err, "Unknown command 'Kd' in material file " + lib + " at line 1:\n\tKd\n" +
                       "Unknown command '#comment' in material file " + lib + " at line 3:\n\t#comment\n");
}

// Standard records without a use here are summed up in one line a file, each kind named
// once in the order first met; unknown words keep their own message, and sp stays a sphere.
TEST_F(ObjReader, StandardRecordsWithoutUseAreSummedUpOnceAFile) {
    LogCapture capture;
    debug_level = 3;
    const std::string obj = (dir / "model.obj").string(), lib = (dir / "s.mtl").string();
    std::string parts;
    // 55 lines each of g and s; with the o line before them they make the 111 lines expected
    // below.
    for (int i = 0; i < 55; ++i) parts += "g part\ns 1\n";
    // In the third case illum occurs twice: it adds two to the count of 4 but is named once. The
    // library's summary comes before the OBJ file's, as the library is read to its end at the
    // mtllib line.
    const struct {
        std::string obj, mtl, log;
    } cases[] = {
        {"g a\n", "", "skipped 1 line of kind g in " + obj + "\n"},
        {"o x\n" + parts + kThreeVertices + "f 1 2 3\n", "", "skipped 111 lines of kinds o, g, s in " + obj + "\n"},
        {"mtllib s.mtl\nl 1 2\n", "newmtl a\nillum 2\nTr 0.5\nmap_Ks a.png\nillum 1\n",
         lib + "\nskipped 4 lines of kinds illum, Tr, map_Ks in " + lib + "\nskipped 1 line of kind l in " + obj + "\n"},
        {kThreeVertices + std::string("vn 0 0 1\nsp 1 1\n"), "", ""},
    };
    for (const auto& c : cases) {
        // Rewritten for each case; where mtl is empty, the OBJ text does not name the library.
        write("s.mtl", c.mtl);
        // Drops the lines of the case before, as the log is compared whole.
        capture.clear();
        ASSERT_EQ(load(c.obj + "bogus 1\n"), 1);
        EXPECT_EQ(capture.log(), c.log) << c.obj;
        EXPECT_NE(out.find("Unknown command 'bogus'"), std::string::npos) << c.obj;
        // An unknown word in an OBJ file goes to stdout, one in a library to stderr, so this shows
        // that none of the library's skipped kinds was taken for unknown.
        EXPECT_EQ(err.find("Unknown"), std::string::npos) << c.obj << err;
    }
    // The model is still that of the last case.
    EXPECT_EQ(model.spheres.size(), 1u);
}

TEST_F(ObjReader, MissingFiles) {
    std::string missing = (dir / "none.obj").string();
    {
        LogCapture capture;
        debug_level = 3;
        // A missing model fails the load with 0. A missing library, below, is only reported: the
        // load still returns 1 and the face goes without a material.
        EXPECT_EQ(load_model(missing.c_str(), model), 0);
        EXPECT_EQ(capture.status(), "Error reading file: " + missing + ": No such file or directory\n");
    }
    ASSERT_EQ(load("v 0 0 0\nmtllib none.mtl\nusemtl red\nf 1 1 1\n"), 1);
    EXPECT_EQ(err, "Error reading file: " + (dir / "none.mtl").string() + ": No such file or directory\n");
    EXPECT_EQ(model.faces[0]->material, -1);
}

// A model moves whole (records, materials, camera) and a new load starts from nothing;
// the sanitizer build sees any record or material freed twice or never.
TEST_F(ObjReader, ModelMovesWholeAndALoadStartsAfresh) {
    write("m.mtl", "newmtl red\nKd 1 0 0\n");
    ASSERT_EQ(load("mtllib m.mtl\nv 1 2 3\nv 4 5 6\nvn 0 0 1\nusemtl red\nf 1 2 1\nc 1 2 1\n"), 1);
    ModelData moved = std::move(model);
    ASSERT_EQ(moved.faces.size(), 1u);
    EXPECT_EQ(*moved.vertices[1], (Vec3{4, 5, 6}));
    ASSERT_EQ(moved.materials.count(), 1);
    EXPECT_EQ(moved.materials.items[0]->kd.r, 1);
    ASSERT_TRUE(moved.camera);
    EXPECT_EQ(moved.camera->look_at, 1);
    // The move leaves the source without materials, so the two models do not both hold them.
    EXPECT_EQ(model.materials.count(), 0);

    ASSERT_EQ(load("v 0 0 0\n"), 1);
    // The target still holds a model of its own here, whose records must be released by the
    // assignment.
    model = std::move(moved);  // the one-vertex model goes, the moved one comes back
    EXPECT_EQ(model.vertices.size(), 2u);
    // The error is expected; capturing it keeps it out of the test's output.
    CaptureStderr();
    EXPECT_EQ(load_model((dir / "none.obj").string().c_str(), model), 0);
    GetCapturedStderr();
    // A load that fails has cleared the model as well, so nothing of the moved one remains.
    EXPECT_TRUE(model.vertices.empty() && model.faces.empty() && !model.camera);
    EXPECT_EQ(model.materials.count(), 0);
}

TEST(ObjPaths, SplitPath) {
    // The directory keeps its last separator, so a file name can be appended directly. A backslash
    // separates like a slash, only the last dot of the name starts the extension, and a dot in a
    // directory's name does not.
    const struct {
        const char* path;
        const char* directory;
        const char* base;
        const char* extension;
    } cases[] = {
        {"a/b.c/scene.obj", "a/b.c/", "scene", "obj"},
        {"scene.obj", "", "scene", "obj"},
        {"c:\\m\\x.y.obj", "c:\\m\\", "x.y", "obj"},
        {"dir.d/noext", "dir.d/", "noext", ""},
    };
    for (const auto& c : cases) {
        PathParts p = split_path(c.path);
        EXPECT_EQ(p.directory, c.directory) << c.path;
        EXPECT_EQ(p.base, c.base) << c.path;
        EXPECT_EQ(p.extension, c.extension) << c.path;
    }
}

}  // namespace

namespace {

// Every record of a model as text, to compare two reads of one file.
std::string dump(const ModelData& m) {
    std::string s;
    // Each value is followed by a blank, so 1 and 2 do not read as 12. std::to_string writes
    // floats with six decimals; smaller differences do not show in the text.
    const auto add = [&s](auto... values) { ((s += std::to_string(values) + " "), ...); };
    const auto ints = [&](const int32_t* v, int n) {
        for (int i = 0; i < n; ++i) add(v[i]);
    };
    for (const Vec3* v : m.vertices) add(v->x, v->y, v->z);
    s += "| ";
    for (const Vec3* n : m.normals) add(n->x, n->y, n->z);
    for (const TexCoord* t : m.tex_coords) add(t->u, t->v);
    for (const Color& c : m.vertex_colours) add(c.r, c.g, c.b);
    s += "| ";
    for (const ObjFace* f : m.faces) {
        // The corner count comes first, so faces of different sizes cannot give the same text by
        // chance.
        add(f->corner_count, f->material);
        ints(f->vertex, f->corner_count);
        ints(f->tex, f->corner_count);
        ints(f->normal, f->corner_count);
        s += "; ";
    }
    for (const auto* list : {&m.spheres, &m.planes})
        for (const ObjSphere* p : *list) add(p->centre, p->normal_a, p->normal_b, p->tex[0], p->material);
    for (const ObjPointLight* l : m.point_lights) add(l->vertex, l->material);
    // Quad lights carry no count here, so all their places are written, also those not given.
    for (const ObjQuadLight* l : m.quad_lights) ints(l->vertex, kMaxCorners);
    for (const ObjDiscLight* l : m.disc_lights) add(l->vertex, l->normal, l->material);
    if (m.camera) add(m.camera->position, m.camera->look_at, m.camera->up);
    // Only the number of materials is compared, not their values.
    add(m.materials.count());
    return s;
}

}  // namespace

// A file read in parts on all cores gives the model, the messages and their order of a
// read line by line, wherever the parts begin: state that runs from line to line (the
// counts indices are taken against, the material, libraries, colours, line numbers,
// long lines) crosses every boundary.
TEST_F(ObjReader, PartsOfAnySizeReadAsOneWhole) {
    // The stray word makes the library print a message too, whose place among the OBJ file's own
    // messages must not change.
    write("a.mtl", "newmtl red\nKd 1 0 0\nbogus 1\nnewmtl blue\n");
    write("b.mtl", "newmtl green\n");
    std::string long_face = "f";
    // 120 corners of 6 characters make a line of 721, so the face arrives in pieces.
    for (int i = 0; i < 120; ++i) long_face += " " + std::to_string(i % 4 + 1) + "/1/1";
    const std::string text = "usemtl red\nv 0 0 0\nmtllib a.mtl\nv 1 0 0 1 0 0\r\nv 0 1 0\nvt 0.5 0.25\nvn 0 0 1\n"
                             "usemtl red\nf 1 2 3\nf -3 -2 -1/1/1\nf 1 2 9\nv 1 1\ng group\n# note\n\n"
                             "usemtl blue\nf 1/1/1 2/1/1 3/1/1 4/1/1\nsp 1 1 1\nlp 2\nbogus line\nusemtl\nf 1 2 3\n" +
                             long_face + "\nv 7 8 9" + std::string(600, ' ') + "\nusemtl red\nc 1 2 1\nld 3 1\n" +
                             "lq 1 2 3 4\nv 2 2 2 0 1 0\r\nvt 1\nf 5 6 7 8\nmtllib b.mtl\nusemtl green\n"
                             "f 1//1 2//1 3//1\nusemtl red\nf 1 2 3\n#" + std::string(600, '-') + "\npl 1 1 1\nv 3 3 3\n";
    // The part size is a global, so it is put back at the end for the tests that follow.
    const size_t saved = obj_part_bytes;
    // Far more than the text holds: this read is the whole against which the others are measured.
    obj_part_bytes = size_t{1} << 30;
    ASSERT_EQ(load(text), 1);
    const std::string whole = dump(model), whole_out = out, whole_err = err;
    const std::string at = path + ":";
    const std::string cut = ": line longer than 499 characters; the rest is read as the next line\n";
    EXPECT_EQ(whole_err, "Unknown command 'bogus' in material file " + (dir / "a.mtl").string() + " at line 3:\n\tbogus\n" +
                             at + "11: f names vertex 9 of 3\n" + at + "12: v needs 3 numbers; the missing read 0\n" +
                             at + "21: usemtl needs a material name\n" + at + "24" + cut + at +
                             "31: vt needs 2 numbers; the missing read 0\n" + at + "32: f names vertex 7 of 6\n" + at +
                             "32: f names vertex 8 of 6\n" + at + "38" + cut);
    EXPECT_NE(whole_out.find("'bogus' in scene code at line 20"), std::string::npos);
    // The text has seven vertices, of which the second and the sixth have colours; the list
    // reaches to the last coloured one.
    EXPECT_EQ(model.vertex_colours.size(), 6u);
    // The sizes run from less than a record to more than most lines, yet even 500 is below the 721
    // characters of the long face.
    for (size_t bytes : {1, 2, 7, 30, 100, 500}) {
        obj_part_bytes = bytes;
        ASSERT_EQ(load(text), 1);
        EXPECT_EQ(dump(model), whole) << bytes;
        // Whole strings again, so a message that is lost, doubled, out of order or given another
        // line number fails.
        EXPECT_EQ(out, whole_out) << bytes;
        EXPECT_EQ(err, whole_err) << bytes;
    }
    obj_part_bytes = saved;
}
