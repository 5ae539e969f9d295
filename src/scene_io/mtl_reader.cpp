#include "scene_io/mtl_reader.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "core/name_table.h"
#include "core/printable.h"
#include "scene_io/model_lines.h"

namespace {

// Values are split at blanks only: a line feed stays on the last word.
constexpr Delimiters kValueDelimiters{" \t"};

// One line on its way to a reader. words already stands past the keyword, and the references hold
// for one turn of the reading loop.
struct MtlLine {
    ModelLines& lines;
    const char* keyword;
    SplitCursor& words;
};

// The field is a template argument, so one body serves all three colours and each instance has the
// plain signature the table stores. A short line still overwrites the default: "Ks 0.5" sets (0.5,
// 0, 0), not (0.5, 1, 1).
template <Color Material::*field>
void read_colour(const MtlLine& line, Material& m) {
    float v[3];
    if (read_number_words(line.words, kValueDelimiters, v, 3) < 3)
        report_line(line.lines.path, line.lines.number, "%s needs 3 numbers; the missing read 0\n", line.keyword);
    m.*field = {v[0], v[1], v[2]};
}

// A missing number replaces the default as well: a bare "d" sets 0 where an untouched material has
// 1.
template <float Material::*field>
void read_value(const MtlLine& line, Material& m) {
    float v;
    if (read_number_words(line.words, kValueDelimiters, &v, 1) < 1)
        report_line(line.lines.path, line.lines.number, "%s needs a number; it reads 0\n", line.keyword);
    m.*field = v;
}

// The rest of the line after the keyword, pieces of a long line joined (read on to the
// line's end, kept up to just beyond kMaxMapText, which read_texture_map refuses).
std::string rest_of_line(const MtlLine& line) {
    std::string text;
    if (line.words.next) text.assign(line.words.next, line.words.end);
    while (line.lines.cut() && line.lines.next_piece())
        if (text.size() <= kMaxMapText) text.append(line.lines.text, line.lines.length);
    return text;
}

template <TextureMap Material::*field>
void read_map(const MtlLine& line, Material& m) {
    // The keyword lies in the line buffer, which the pieces of a long line overwrite.
    const std::string keyword = line.keyword;
    const std::string text = rest_of_line(line);
    read_texture_map(keyword.c_str(), text, line.lines.path, line.lines.number, m.*field);
}

using MtlKeyword = NameEntry<void (*)(const MtlLine& line, Material& m)>;

constexpr MtlKeyword kMtlKeywords[] = {
    {"Ka", read_colour<&Material::ka>},
    {"Kd", read_colour<&Material::kd>},
    {"Ks", read_colour<&Material::ks>},
    {"Ns", read_value<&Material::ns>},
    {"d", read_value<&Material::d>},
    {"r", read_value<&Material::r>},
    {"sharpness", read_value<&Material::sharpness>},
    {"Ni", read_value<&Material::ni>},
    {"map_Ka", read_map<&Material::ambient_map>},
    {"map_Kd", read_map<&Material::diffuse_map>},
};

// The standard keywords this system does not use (of the maps, only map_Kd and map_Ka
// are read).
constexpr const char* kUnusedKeywords[] = {
    "illum", "Tf", "Tr", "Ke", "Pr", "Pm", "Ps", "Pc", "Pcr", "aniso", "anisor", "norm", "map_Ks",
    "map_Ke", "map_Ns", "map_d", "map_Bump", "map_bump", "bump", "disp", "decal", "refl", "map_Pr", "map_Pm",
    "map_Ps", "map_aat",
};

// Opens a new material section under the next word (empty when the line has none).
Material* new_material(const MtlLine& line, NamedList<Material>& materials) {
    auto* m = new Material();
    const char* word = split_next(kValueDelimiters, line.words);
    if (!word) report_line(line.lines.path, line.lines.number, "newmtl needs a name\n");
    std::snprintf(m->name, sizeof m->name, "%s", word ? word : "");
    // The list copies the name from the material, already cut to 255 characters, so both agree. A
    // repeated name adds another entry, and named_list_find returns the earliest match.
    named_list_add(materials, m, m->name);
    return m;
}

}  // namespace

void free_materials(NamedList<Material>& materials) {
    // The list does not own its items, so they are deleted before clearing drops the pointers.
    for (Material* m : materials.items) delete m;
    named_list_clear(materials);
}

int read_mtl_file(const char* path, NamedList<Material>& materials) {
    FileText text;
    if (const char* reason = read_file_text(path, text)) {
        report_model("%s\n", read_error(path, reason).text);
        return 0;
    }
    free_materials(materials);
    Material* open = nullptr;  // the latest material section
    ModelLines lines(text.span(), path);
    SkippedLines skipped;
    while (lines.next()) {
        SplitCursor words = lines.words();
        const char* keyword = split_next(kModelDelimiters, words);
        // Only the exact words are comments here: "#note" is an unknown keyword.
        if (!keyword || words_equal(keyword, "//") || words_equal(keyword, "#")) continue;
        MtlLine line{lines, keyword, words};
        if (words_equal(keyword, "newmtl")) {
            open = new_material(line, materials);
            continue;
        }
        const MtlKeyword* known = find_name(kMtlKeywords, keyword);
        if (known && open) {
            known->value(line, *open);
        } else if (!skipped.skip(kUnusedKeywords, std::size(kUnusedKeywords), keyword)) {
            report_model("Unknown command '%s' in material file %s at line %i:\n\t%s\n",
                         printable(keyword).text, printable(path).text, lines.number, printable(lines.text).text);
        }
    }
    skipped.report(path);
    return 1;
}
