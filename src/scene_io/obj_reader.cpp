#include "scene_io/obj_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/numbers.h"
#include "core/printable.h"
#include "core/scene_load.h"
#include "scene_io/model_lines.h"
#include "scene_io/text_file.h"

namespace {

// The raw parts of a face's corners, kept from line to line so that faces allocate only
// their records.
struct CornerParts {
    std::vector<int32_t> vertex, tex, normal;
};

// The parts of one index word; a part the word does not give is 0.
void split_index_word(const char* word, int32_t& first, int32_t& second, int32_t& third) {
    const char* slash;
    first = read_decimal_int(word, &slash);
    second = third = 0;
    while (*slash && *slash != '/') ++slash;  // the number holds none; mostly at the end already
    if (!*slash) return;
    // A "//" anywhere in the word wins over the single slashes before it.
    if (const char* both = std::strstr(slash, "//")) {
        third = read_decimal_int(both + 2);
    } else {
        second = read_decimal_int(slash + 1);
        if (const char* next = std::strchr(slash + 1, '/')) third = read_decimal_int(next + 1);
    }
}

// The index words ("v", "v/t", "v/t/n" or "v//n") of a record line other than f: the
// first and second part of each of the first kMaxCorners words (0 for a part the word
// does not give), and how many words the line gave.
struct IndexWords {
    int32_t first[kMaxCorners];
    int32_t second[kMaxCorners];
    int given = 0;
};

// How many entries of each list the lines before the current one gave: indices are
// converted against them, and the current line's entry takes the next place.
struct ReadCounts {
    int32_t vertices = 0, normals = 0, tex_coords = 0, faces = 0;
};

struct VertexColour {
    int32_t vertex;
    Color colour;
};

// The state of one reader of the file, or of a part of it: where it is, for messages,
// and the current material.
struct ObjRead {
    ModelLines& lines;
    ModelData& model;
    RecordArena& records;  // where this reader's records go
    const std::string& directory;
    const char* record = nullptr;  // the record word of the current line
    SplitCursor words = {};        // the rest of the current line
    int32_t material = -1;
    ReadCounts at = {};
    CornerParts corners = {};
    std::vector<VertexColour> colours = {};  // of the vertices this reader read

    // Reads the rest of the line as index words and reports a count outside least..most.
    IndexWords index_words(int least, int most) {
        IndexWords w;
        for (const char* word; (word = split_next(kModelDelimiters, words)); ++w.given) {
            int32_t third;
            if (w.given < kMaxCorners) split_index_word(word, w.first[w.given], w.second[w.given], third);
        }
        if (w.given < least)
            report_line(lines.path, lines.number, "%s needs %i index words, has %i\n", record, least, w.given);
        else if (w.given > most)
            report_line(lines.path, lines.number, "%s takes at most %i index words; the %i after them are dropped\n", record,
                        most, w.given - most);
        return w;
    }

    // Converts a file index against the entries read so far and reports one that names
    // nothing. An absent part (0) is reported only where the record needs it.
    int32_t index(int32_t raw, int32_t count, const char* what, bool needed) const {
        int32_t i = convert_index(raw, count);
        if (i < 0 && (raw != 0 || needed))
            report_line(lines.path, lines.number, "%s names %s %i of %i\n", record, what, raw, count);
        return i;
    }
    int32_t vertex(int32_t raw) const { return index(raw, at.vertices, "vertex", true); }
    int32_t normal(int32_t raw, bool needed) const { return index(raw, at.normals, "normal", needed); }
    int32_t texture(int32_t raw) const { return index(raw, at.tex_coords, "texture", false); }
};

// A vertex or normal into its place: a record even when numbers are missing, so that
// the indices of the later entries stay as the file numbers them.
void read_vec3(ObjRead& r, std::vector<Vec3*>& list, int32_t& at) {
    float v[3];
    if (read_number_words(r.words, kModelDelimiters, v, 3) < 3)
        report_line(r.lines.path, r.lines.number, "%s needs 3 numbers; the missing read 0\n", r.record);
    list[at++] = r.records.make<Vec3>(v[0], v[1], v[2]);
}

// v x y z, and w or r g b after them: six numbers or more give the vertex a colour.
void read_vertex(ObjRead& r) {
    const int32_t vertex = r.at.vertices;
    read_vec3(r, r.model.vertices, r.at.vertices);
    float more[4];
    const int extra = read_number_words(r.words, kModelDelimiters, more, 4);
    if (extra >= 3) r.colours.push_back({vertex, {more[0], more[1], more[2]}});
}
void read_normal(ObjRead& r) { read_vec3(r, r.model.normals, r.at.normals); }

void read_tex_coord(ObjRead& r) {
    float v[2];
    if (read_number_words(r.words, kModelDelimiters, v, 2) < 2)
        report_line(r.lines.path, r.lines.number, "vt needs 2 numbers; the missing read 0\n");
    r.model.tex_coords[r.at.tex_coords++] = r.records.make<TexCoord>(v[0], v[1]);
}

void add_corner(CornerParts& c, const char* word) {
    int32_t v, t, n;
    split_index_word(word, v, t, n);
    c.vertex.push_back(v);
    c.tex.push_back(t);
    c.normal.push_back(n);
}

// The corners of an f line, however many: a line longer than the line buffer is read on
// piece by piece, and a word cut between two pieces is joined again (its first
// kMaxWord characters). Memory grows with the corners, not with the line's length.
void read_corners(ObjRead& r, CornerParts& c) {
    constexpr size_t kMaxWord = ModelLines::kSize;
    char joined[kMaxWord + 1];
    size_t joined_length = 0;  // a word that began in an earlier piece
    for (;;) {
        for (const char* word; (word = split_next(kModelDelimiters, r.words));) {
            const bool goes_on = r.words.next == nullptr && r.lines.cut();
            if (joined_length == 0 && !goes_on) {
                add_corner(c, word);
                continue;
            }
            const size_t n = std::min(std::strlen(word), kMaxWord - joined_length);
            std::memcpy(joined + joined_length, word, n);
            joined_length += n;
            joined[joined_length] = '\0';
            if (!goes_on) {
                add_corner(c, joined);
                joined_length = 0;
            }
        }
        if (!r.lines.cut() || !r.lines.next_piece()) break;
        r.words = r.lines.words();
        // A joined word goes on only into a piece that starts with a character of it.
        if (joined_length > 0 && kModelDelimiters(r.lines.text[0])) {
            add_corner(c, joined);
            joined_length = 0;
        }
    }
    if (joined_length > 0) add_corner(c, joined);
}

void read_face(ObjRead& r) {
    CornerParts& c = r.corners;
    c.vertex.clear();
    c.tex.clear();
    c.normal.clear();
    read_corners(r, c);
    auto* face = r.records.make<ObjFace>();
    const int32_t count = static_cast<int32_t>(c.vertex.size());
    face->corner_count = count;
    if (count > 0) {
        int32_t* parts = r.records.make_array<int32_t>(3 * static_cast<size_t>(count));
        face->vertex = parts;
        face->tex = parts + count;
        face->normal = parts + 2 * count;
    }
    for (int32_t i = 0; i < count; ++i) {
        face->vertex[i] = r.vertex(c.vertex[i]);
        face->tex[i] = r.texture(c.tex[i]);
        face->normal[i] = r.normal(c.normal[i], false);
    }
    face->material = r.material;
    r.model.faces[r.at.faces++] = face;
}

// sp and pl: centre, the normal whose length is the radius, a second normal.
void read_sphere_record(ObjRead& r, std::vector<ObjSphere*>& list) {
    const IndexWords w = r.index_words(2, kMaxCorners);
    auto* sphere = r.records.make<ObjSphere>();
    if (w.given > 0) sphere->centre = r.vertex(w.first[0]);
    if (w.given > 1) sphere->normal_a = r.normal(w.first[1], true);
    if (w.given > 2) sphere->normal_b = r.normal(w.first[2], true);
    std::fill(std::begin(sphere->tex), std::end(sphere->tex), -1);
    for (int i = 0; i < std::min(w.given, kMaxCorners); ++i) sphere->tex[i] = r.texture(w.second[i]);
    sphere->material = r.material;
    list.push_back(sphere);
}

void read_sphere(ObjRead& r) { read_sphere_record(r, r.model.spheres); }
void read_plane(ObjRead& r) { read_sphere_record(r, r.model.planes); }

void read_point(ObjRead&) {}

void read_point_light(ObjRead& r) {
    auto* light = r.records.make<ObjPointLight>();
    if (const char* word = split_next(kModelDelimiters, r.words))
        light->vertex = r.vertex(read_decimal_int(word));
    else
        report_line(r.lines.path, r.lines.number, "lp needs a vertex index\n");
    light->material = r.material;
    r.model.point_lights.push_back(light);
}

void read_disc_light(ObjRead& r) {
    const IndexWords w = r.index_words(2, 2);
    auto* light = r.records.make<ObjDiscLight>();
    if (w.given > 0) light->vertex = r.vertex(w.first[0]);
    if (w.given > 1) light->normal = r.normal(w.first[1], true);
    light->material = r.material;
    r.model.disc_lights.push_back(light);
}

void read_quad_light(ObjRead& r) {
    const IndexWords w = r.index_words(0, kMaxCorners);
    auto* light = r.records.make<ObjQuadLight>();
    std::fill(std::begin(light->vertex), std::end(light->vertex), -1);
    for (int i = 0; i < std::min(w.given, kMaxCorners); ++i) light->vertex[i] = r.vertex(w.first[i]);
    light->material = r.material;
    r.model.quad_lights.push_back(light);
}

// A later c line replaces the camera record.
void read_camera(ObjRead& r) {
    const IndexWords w = r.index_words(3, 3);
    ObjCamera& camera = r.model.camera.emplace();
    if (w.given > 0) camera.position = r.vertex(w.first[0]);
    if (w.given > 1) camera.look_at = r.vertex(w.first[1]);
    if (w.given > 2) camera.up = r.normal(w.first[2], true);
}

// The first material whose name begins with the word, or none.
void use_material(ObjRead& r) {
    const char* word = split_next(kModelDelimiters, r.words);
    if (!word) report_line(r.lines.path, r.lines.number, "usemtl needs a material name\n");
    r.material = word ? named_list_find(r.model.materials, word) : -1;
}

// The library lies in the OBJ file's directory. Material indices chosen before stay
// as they are; the assembly checks them against the new list.
void read_library(ObjRead& r) {
    const char* word = split_next(kModelDelimiters, r.words);
    if (!word) {
        report_line(r.lines.path, r.lines.number, "mtllib needs a file name\n");
        return;
    }
    std::snprintf(r.model.library, sizeof r.model.library, "%s", word);
    char path[505];
    std::snprintf(path, sizeof path, "%s%s", r.directory.c_str(), r.model.library);
    debug_log(3, "%s\n", printable(path).text);
    read_mtl_file(path, r.model.materials);
}

// How a record is read. The lines of vertices, normals, texture coordinates and faces,
// nearly all of a big model, are read in parts on all cores (counted: the count they add
// to); the others, in file order, by one walk through the file that counts the parts'
// lines as it passes them.
struct RecordReading {
    void (*read)(ObjRead& r);
    int32_t ReadCounts::*counted = nullptr;
};

using ObjRecord = NameEntry<RecordReading>;

constexpr ObjRecord kRecords[] = {
    {"v", {read_vertex, &ReadCounts::vertices}},
    {"vn", {read_normal, &ReadCounts::normals}},
    {"vt", {read_tex_coord, &ReadCounts::tex_coords}},
    {"f", {read_face, &ReadCounts::faces}},
    {"sp", {read_sphere}},
    {"pl", {read_plane}},
    {"p", {read_point}},
    {"lp", {read_point_light}},
    {"ld", {read_disc_light}},
    {"lq", {read_quad_light}},
    {"c", {read_camera}},
    {"usemtl", {use_material}},
    {"mtllib", {read_library}},
};

// The standard records this system does not use (sp, a special point there, is a sphere here).
constexpr const char* kUnusedRecords[] = {
    "g", "o", "s", "l", "vp", "mg", "cstype", "deg", "bmat", "step", "curv", "curv2", "surf", "parm", "trim", "hole",
    "scrv", "end", "con", "bevel", "c_interp", "d_interp", "lod", "shadow_obj", "trace_obj", "ctech", "stech",
    "maplib", "usemap", "call", "csh",
};

}  // namespace

PathParts split_path(const char* path) {
    std::string p(path);
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) slash = p.find_last_of('\\');
    size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = p.find_last_of('.');
    if (dot == std::string::npos || dot < name_start) dot = p.size();
    PathParts parts;
    parts.directory = p.substr(0, name_start);
    parts.base = p.substr(name_start, dot - name_start);
    parts.extension = dot < p.size() ? p.substr(dot + 1) : "";
    return parts;
}

int32_t convert_index(int32_t index, int32_t count) {
    int32_t i = index < 0 ? count + index : index - 1;
    return index == 0 || i < 0 || i >= count ? -1 : i;
}

size_t obj_part_bytes = size_t{1} << 20;

namespace {

// Where a part of the file starts, and the walk's state there.
struct PartStart {
    const char* text;  // its first line
    int32_t lines_before;
    ReadCounts at;
    int32_t material;
    size_t chosen;  // its first usemtl line's place in the walk's choices
};

// What the walk gives the parts.
struct Walk {
    std::vector<PartStart> starts;
    std::vector<int32_t> chosen;  // the material of each usemtl line, in file order
    ReadCounts totals;
    HeldMessages held;
};

// The first word of the current line, or null for a blank line or a comment.
const char* record_word(ObjRead& r) {
    r.words = r.lines.words();
    const char* word = split_next(kModelDelimiters, r.words);
    return word && word[0] != '#' ? word : nullptr;
}

// Counts the next line without reading it when it arrives whole and is one of the parts'.
bool pass_counted_line(ModelLines& lines, ReadCounts& at) {
    const size_t n = lines.whole_line();
    const char* line = lines.position();
    size_t k = 0;  // the length of its first word, when the line starts with one
    while (k < n && k < 7 && !kModelDelimiters(line[k])) ++k;
    if (k == 0 || k == n || !kModelDelimiters(line[k])) return false;
    char word[8] = {};
    std::memcpy(word, line, k);
    const ObjRecord* record = find_name(kRecords, word);
    if (!record || !record->value.counted) return false;
    ++(at.*record->value.counted);
    lines.pass(n);
    return true;
}

// Reads every line but the parts' and counts those, in file order; marks where a part
// starts about every obj_part_bytes of text, at a line start.
void walk_file(const FileText& text, const char* path, const std::string& directory, ModelData& model, Walk& walk) {
    ModelLines lines(text.span(), path);
    ObjRead r{lines, model, model.records, directory};
    SkippedLines skipped;
    held_messages = &walk.held;
    const char* next_start = text.chars.get();
    const char* text_end = next_start + text.size;
    for (;;) {
        if (!lines.cut() && lines.position() >= next_start) {
            walk.starts.push_back({lines.position(), lines.number, r.at, r.material, walk.chosen.size()});
            const size_t left = static_cast<size_t>(text_end - lines.position());
            next_start = lines.position() + std::min(std::max<size_t>(obj_part_bytes, 1), left);
        }
        if (pass_counted_line(lines, r.at)) continue;
        if (!lines.next()) break;
        walk.held.line = lines.number;
        const char* word = record_word(r);
        const ObjRecord* record = word ? find_name(kRecords, word) : nullptr;
        const bool counted = record && record->value.counted;
        lines.reports_cut = !counted;
        if (counted) {
            ++(r.at.*record->value.counted);
            // A face takes the rest of its line.
            if (record->value.read == read_face)
                while (lines.cut() && lines.next_piece()) {
                }
            continue;
        }
        if (!word) continue;
        if (!record) {
            if (skipped.skip(kUnusedRecords, std::size(kUnusedRecords), word)) continue;
            // The split has cut the line after the word.
            std::printf("Unknown command '%s' in scene code at line %i: \"%s\".\n", printable(word).text, lines.number,
                        printable(lines.text).text);
            continue;
        }
        r.record = record->word;
        record->value.read(r);
        if (record->value.read == use_material) walk.chosen.push_back(r.material);
    }
    held_messages = nullptr;
    walk.totals = r.at;
    skipped.report(path);
}

// What a part gives the model besides the entries in its places.
struct PartRead {
    RecordArena records;
    HeldMessages held;
    std::vector<VertexColour> colours;
};

// Reads the part's vertices, normals, texture coordinates and faces into their places.
void read_part(const PartStart& start, const char* end, const char* path, const Walk& walk, ModelData& model,
               PartRead& part) {
    ModelLines lines({start.text, end}, path, start.lines_before);
    const std::string no_directory;
    ObjRead r{lines, model, part.records, no_directory};
    r.at = start.at;
    r.material = start.material;
    size_t chosen = start.chosen;
    held_messages = &part.held;
    while (lines.next()) {
        part.held.line = lines.number;
        const char* word = record_word(r);
        const ObjRecord* record = word ? find_name(kRecords, word) : nullptr;
        const bool counted = record && record->value.counted;
        lines.reports_cut = counted;
        if (counted) {
            r.record = record->word;
            record->value.read(r);
        } else if (record && record->value.read == use_material) {
            r.material = walk.chosen[chosen++];
        }
    }
    held_messages = nullptr;
    part.colours = std::move(r.colours);
}

// The vertices after the last coloured one are white; so are uncoloured ones before it.
void gather_colours(const std::vector<PartRead>& parts, std::vector<Color>& colours) {
    int32_t last = -1;
    for (const PartRead& p : parts)
        if (!p.colours.empty()) last = p.colours.back().vertex;
    if (last < 0) return;
    colours.assign(static_cast<size_t>(last) + 1, Color{1, 1, 1});
    for (const PartRead& p : parts)
        for (const VertexColour& c : p.colours) colours[static_cast<size_t>(c.vertex)] = c.colour;
}

}  // namespace

int load_model(const char* path, ModelData& model) {
    model = ModelData();
    FileText text;
    if (const char* reason = read_file_text(path, text)) {
        report_load_failure("%s\n", read_error(path, reason).text);
        return 0;
    }
    const PathParts parts = split_path(path);
    Walk walk;
    walk_file(text, path, parts.directory, model, walk);
    model.vertices.resize(static_cast<size_t>(walk.totals.vertices));
    model.normals.resize(static_cast<size_t>(walk.totals.normals));
    model.tex_coords.resize(static_cast<size_t>(walk.totals.tex_coords));
    model.faces.resize(static_cast<size_t>(walk.totals.faces));
    std::vector<PartRead> read(walk.starts.size());
    const int64_t n = static_cast<int64_t>(walk.starts.size());
    const char* text_end = text.chars.get() + text.size;
#pragma omp parallel for schedule(dynamic, 1) if (n > 1)
    for (int64_t i = 0; i < n; ++i) {
        const char* end = i + 1 < n ? walk.starts[static_cast<size_t>(i) + 1].text : text_end;
        read_part(walk.starts[static_cast<size_t>(i)], end, path, walk, model, read[static_cast<size_t>(i)]);
    }
    std::vector<HeldMessages*> messages{&walk.held};
    for (PartRead& p : read) {
        model.records.adopt(std::move(p.records));
        messages.push_back(&p.held);
    }
    gather_colours(read, model.vertex_colours);
    print_held_messages(messages);
    return 1;
}
