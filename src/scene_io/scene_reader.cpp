#include "scene_io/scene_reader.h"

#include <cstring>
#include <vector>

#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/printable.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "scene_io/scene_keywords.h"
#include "scene_io/text_file.h"
#include "shading/shader_registry.h"

namespace {

// Discards words up to and including the first that begins with "*/".
void skip_comment(SplitCursor& cursor) {
    for (char* word; (word = split_next(kWordDelimiters, cursor));)
        if (starts_with(word, "*/")) return;
}

// Reads block words up to obj_end or the end of the text, then makes the object.
void read_block(SceneText& text, PendingValues& pending, Scene& s) {
    for (char* word; (word = split_next(kWordDelimiters, text.words));) {
        if (words_equal(word, "obj_end")) break;
        if (apply_keyword(word, text, pending)) continue;
        if (starts_with(word, "/*")) skip_comment(text.words);
        // Any other word, "//" and "#" among them, is ignored.
    }
    finish_block(pending, s, text);
}

}  // namespace

int read_scene_file(Scene& s) {
    PendingValues pending;
    pending.width = s.width;
    pending.height = s.height;
    const ShaderFn general = shader_lookup("general");
    ensure_background();

    // Each call keeps its own text and path: a `parse` line may load another scene meanwhile.
    char path[kPathSize];
    std::memcpy(path, s.name, sizeof path);
    std::vector<char> bytes;
    if (!load_text_file(path, bytes)) return 0;
    SceneText text;
    text.path = path;
    split_start(text.words, bytes.data(), bytes.size() - 1);

    for (char* line; (line = split_next(kLineDelimiters, text.words));) {
        pending.shader = general;
        if (starts_with(line, "//") || starts_with(line, "#")) continue;
        if (starts_with(line, "/*")) {
            // The rest of this line is comment; a closing mark on it does not count.
            skip_comment(text.words);
        } else if (words_equal(line, "obj_start")) {
            pending.name[0] = '\0';
            pending.reflect_in_block = false;
            read_block(text, pending, s);
        } else {
            report_load_failure("Error in scene code at line %i: %s\n", text.words.piece_line, printable(line).text);
            return 0;
        }
    }
    return 1;
}
