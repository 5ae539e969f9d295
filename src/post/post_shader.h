#pragma once
// Post shaders: image filters run over the finished frame, chosen by name from a registry,
// active as instances in twenty slots that run in slot order every frame.
#include <cstdint>

// One record per kind in the registry, and the same layout for each active instance.
struct PostShader {
    const char* name = nullptr;  // the kind's name; an instance names its kind
    const char* help = nullptr;  // kinds only: returned for "add_post <name> ?"
    // Reads the options (possibly null or empty), allocates the state into *state;
    // 1 on success, 0 on failure (nothing left allocated).
    int (*create)(void** state, char* options) = nullptr;
    // Runs the filter over the scene's frame buffers, in place.
    void (*apply)(void* state) = nullptr;
    void (*destroy)(void* state) = nullptr;
    void* state = nullptr;  // instances only
    bool takes_options = true;  // kinds only: false for the filters that have none
};

inline constexpr int kMaxPostShaders = 200;
inline constexpr int kPostSlots = 20;

extern PostShader* post_registry[kMaxPostShaders];
extern int post_registry_count;
extern PostShader* post_slots[kPostSlots];  // null: empty slot

// Appends the nine kinds, once; later calls change nothing.
void register_post_shaders();
// The first kind whose name equals name in any letter case, or null.
PostShader* find_post_shader(const char* name);
// The lowest empty slot, or -1 when all are taken.
int free_post_slot();
// Creates an instance of kind into the lowest empty slot: its slot number, or -1 when
// create failed or no slot was free.
int create_post_instance(const PostShader& kind, char* options);
// Destroys and empties an occupied slot.
void remove_post_instance(int slot);
// Destroys every instance (between tests, and at exit).
void release_post_slots();
// Whether any slot is occupied: a frame is then finished only once the chain has run.
bool post_chain_active();

// The frame step's chain: every occupied slot in order. Does nothing for a frame without
// pixels or while the frame buffers are smaller than the frame.
void run_post_chain();

// A new scene was loaded: instances that keep frame-sized memory or pixel records start
// afresh on their next frame.
void post_chain_scene_loaded();

// What an instance's frame-sized memory was made for. stale() is true (and the key
// takes the current frame) when the frame size changed or a scene was loaded since.
struct FrameKey {
    int32_t width = -1;
    int32_t height = -1;
    uint32_t scene_generation = 0;
    bool stale();
};
