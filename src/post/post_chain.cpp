/*
 * Keeps the registry of filter kinds and the slots of filters in use, and runs the latter over the
 * finished frame. A kind serves as a template: its callbacks are copied into a new record, which
 * then carries its own state. Scene loads are counted here so that instances can tell when their
 * kept memory is out of date.
 */
#include "post/post_shader.h"

#include <cassert>
#include <cstdlib>

#include "core/name_table.h"
#include "core/scene.h"
#include "post/colour_filters.h"
#include "post/frame_pixels.h"
#include "post/neighbourhood_filters.h"
#include "post/reprojection.h"

PostShader* post_registry[kMaxPostShaders] = {};
int post_registry_count = 0;
PostShader* post_slots[kPostSlots] = {};

namespace {

uint32_t scene_loads = 0;  // loads since start-up, as FrameKey counts them

}  // namespace

void register_post_shaders() {
    if (post_registry_count > 0) return;
    for (PostShader* kind : {&hilight_shader, &greyscale_shader, &invert_shader, &blur_shader, &convolve_shader,
                             &bloom_shader, &blend_shader, &reproj_shader, &reproj_blur_shader})
        post_registry[post_registry_count++] = kind;
    std::atexit(release_post_slots);
}

PostShader* find_post_shader(const char* name) {
    PostShader** end = post_registry + post_registry_count;
    PostShader** kind =
        find_name<LetterCase::kAny>(post_registry, end, name, [](const PostShader* k) { return k->name; });
    return kind == end ? nullptr : *kind;
}

int free_post_slot() {
    // Lowest first affects the order of effects: with slots 0 to 2 taken, removing 1 lets the next
    // instance run before slot 2.
    for (int i = 0; i < kPostSlots; ++i)
        if (!post_slots[i]) return i;
    return -1;
}

int create_post_instance(const PostShader& kind, char* options) {
    int slot = free_post_slot();
    if (slot < 0) return -1;
    auto* instance = new PostShader();
    instance->name = kind.name;  // for the words that name the slot
    instance->create = kind.create;
    instance->apply = kind.apply;
    instance->destroy = kind.destroy;
    // A failed create leaves no state behind, so only the record is freed, without destroy.
    if (!instance->create(&instance->state, options)) {
        delete instance;
        return -1;
    }
    post_slots[slot] = instance;
    return slot;
}

void remove_post_instance(int slot) {
    assert(slot >= 0 && slot < kPostSlots && post_slots[slot]);
    post_slots[slot]->destroy(post_slots[slot]->state);
    delete post_slots[slot];
    post_slots[slot] = nullptr;
}

void release_post_slots() {
    for (int i = 0; i < kPostSlots; ++i)
        if (post_slots[i]) remove_post_instance(i);
}

bool post_chain_active() {
    for (const PostShader* instance : post_slots)
        if (instance) return true;
    return false;
}

void run_post_chain() {
    const size_t bytes = frame_bytes();
    const size_t pixels = bytes / 3;
    // Filters such as reproj_apply index these buffers by frame size without checking, so one
    // short buffer skips the whole chain.
    if (bytes == 0 || scene.frame_image.size() < bytes || scene.frame_scratch.size() < bytes || scene.frame_extra.size() < bytes ||
        scene.pixel_records.size() < pixels)
        return;
    for (PostShader* instance : post_slots)
        if (instance) instance->apply(instance->state);
}

void post_chain_scene_loaded() { ++scene_loads; }

bool FrameKey::stale() {
    // The key is updated as it answers, so true comes once per change and the caller must rebuild
    // at once. The initial width of -1 makes an instance's first frame stale even before a load is
    // counted.
    if (width == scene.width && height == scene.height && scene_generation == scene_loads) return false;
    width = scene.width;
    height = scene.height;
    scene_generation = scene_loads;
    return true;
}
