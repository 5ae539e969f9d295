/*
 * Text commands that add, remove and list post filters through the registry and slots of the post
 * chain. Outcomes go to the debug log; only a help request makes a handler return a text.
 */
#include "post/post_commands.h"

#include "core/command_tokens.h"
#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/value_readers.h"
#include "post/post_shader.h"

const char* add_post(char* args) {
    char* options = nullptr;
    char* name = cut_token(args, kKeyDelims, &options);
    if (!name) return nullptr;
    const PostShader* kind = find_post_shader(name);
    if (!kind) {
        debug_log(4, "shader not found %s\n", name);
        return nullptr;
    }
    if (words_equal(options, "?")) return kind->help;
    // create_post_instance returns -1 both for a full chain and for a failed create, so the full
    // chain is tested first to get its own message.
    if (free_post_slot() < 0) {
        debug_log(4, "no free post shader slot\n");
        return nullptr;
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
    // remove_post_instance asserts an occupied slot, so range and occupancy are tested here; a
    // missing or bad number does nothing.
    if (token && read_int(token, slot) && slot >= 0 && slot < kPostSlots && post_slots[slot])
        remove_post_instance(slot);
    return nullptr;
}

const char* list_shaders(char*) {
    for (int i = 0; i < post_registry_count; ++i) debug_log(4, "%s\n", post_registry[i]->name);
    return nullptr;
}
