/*
 * Turns typed commands into calls on the filter slots and registry. Arguments are cut in place; an
 * answer comes back as text for the caller to log, while progress and failures of adding go
 * straight to the debug log. Answers from remove_post share one buffer, so the next one overwrites
 * the last.
 */
#include "post/post_commands.h"

#include <cstdio>
#include <cstring>

#include "core/command_tokens.h"
#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/value_readers.h"
#include "post/post_shader.h"

namespace {

bool blank(const char* text) { return !text || text[std::strspn(text, " \t\r\n")] == '\0'; }

// Commands run on the main thread only: one buffer for the answers will do.
char reply[200];

}  // namespace

const char* add_post(char* args) {
    char* options = nullptr;
    char* name = cut_token(args, kKeyDelims, &options);
    if (!name) return nullptr;
    const PostShader* kind = find_post_shader(name);
    if (!kind) {
        debug_log(4, "shader not found %s\n", name);
        return nullptr;
    }
    // Asked before the slot check, so help is available even when all slots are taken.
    if (words_equal(options, "?")) return kind->help;
    // Checked here as well because create_post_instance returns -1 both for a full chain and for a
    // failed create, which get different messages.
    if (free_post_slot() < 0) {
        debug_log(4, "no free post shader slot\n");
        return nullptr;
    }
    if (!kind->takes_options && !blank(options)) {
        debug_log(4, "%s takes no options: '%.60s' ignored\n", kind->name, options);
        options = nullptr;
    }
    int slot = create_post_instance(*kind, options);
    if (slot < 0)
        debug_log(4, "error setting up shader\n");
    else
        debug_log(4, "shader num: %i\n", slot);
    return nullptr;
}

const char* remove_post(char* args) {
    char* rest = nullptr;
    char* token = cut_token(args, kKeyDelims, &rest);
    int32_t slot = -1;
    if (!token) return "usage: remove_post <slot>, the number add_post gave\n";
    // The range test guards the index into post_slots: with 20 slots, "19" passes and "20" is
    // refused.
    if (!read_int(token, slot) || slot < 0 || slot >= kPostSlots) {
        std::snprintf(reply, sizeof reply, "remove_post: no slot %.40s (slots are 0 to %i)\n", token, kPostSlots - 1);
        return reply;
    }
    if (!post_slots[slot]) {
        std::snprintf(reply, sizeof reply, "remove_post: slot %i is empty\n", slot);
        return reply;
    }
    // Written before the removal, which deletes the instance the name is read from.
    std::snprintf(reply, sizeof reply, "removed slot %i (%s)\n", slot, post_slots[slot]->name);
    remove_post_instance(slot);
    return reply;
}

const char* list_shaders(char*) {
    for (int i = 0; i < post_registry_count; ++i) debug_log(4, "%s\n", post_registry[i]->name);
    return nullptr;
}
