#include "frontend/scene_commands.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "frontend/command_tokens.h"
#include "frontend/value_readers.h"
#include "geometry/primitive.h"
#include "shading/shader_registry.h"

namespace {

const char kSceneHelp[] =
    "Edit scene options\nusage: set_scene <key> <value>\n\t\nkeys:\n   sub_dis int   : distance between subsamples\n"
    "   sub_level int : min subsample distance\n   sub_var int   : subsamplematch variance\n"
    "   debug_level int  : debug- keep above 3\n   interpolate bool : enable interpolate\n"
    "   max_recurs int   : number of ray bounces\n\n";

const char kCameraHelp[] =
    "Edit camera options\nusage: set_camera <key> <value>\n\t\nkeys:\n   units int    : fov control\n"
    "   pos vector   : camera position\n   look vector  : camera look point\n   up_vector vector : up vector\n\n";

const char kPrimitiveHelp[] =
    "Edit individual Primitive settings\nusage: set_Primitive <objnum> <key> <value>\n\t\nkeys:\n"
    "   radius float : radius (spheres)\n   pos vector    : position\n   normal vector : normal vector\n"
    "   shader string : use '?' for list\n\n";

const char kBackgroundHelp[] = "usage: set_background <shader name>, e.g. mountains or back_black\n";

struct IntSetting {
    const char* key;
    int32_t* target;
    bool frame_size;  // width or height: the buffers follow at once
};

const IntSetting kSceneSettings[] = {
    {"sub_dis", &scene.sub_dis, false},     {"sub_level", &scene.sub_level, false},
    {"sub_var", &scene.sub_var, false},     {"width", &scene.width, true},
    {"height", &scene.height, true},        {"max_recurs", &scene.max_recurs, false},
    {"debug_level", &debug_level, false},   {"interpolate", &interpolate, false},
};

struct CameraKey {
    const char* key;
    Vec3 Camera::*field;
};

const CameraKey kCameraKeys[] = {{"pos", &Camera::pos}, {"look", &Camera::lookat}, {"up", &Camera::up}};

struct PrimitiveVector {
    const char* key;
    Vec3 PrimitiveBase::*field;
};

const PrimitiveVector kPrimitiveVectors[] = {{"pos", &PrimitiveBase::pos}, {"normal", &PrimitiveBase::normal}};

bool is_help(const char* key) { return std::strcmp(key, "?") == 0; }

// The entry of a key table whose key equals the word, or nullptr.
template <typename Entry, size_t N>
const Entry* find_key(const Entry (&table)[N], const char* word) {
    for (const Entry& e : table)
        if (std::strcmp(word, e.key) == 0) return &e;
    return nullptr;
}

void resize_frame() {
    allocate_buffers();
    camera_update(*scene.camera);
    if (window_reopen_hook) window_reopen_hook();
}

// Applies one key to a primitive; returns whether its geometry changed.
bool apply_primitive_key(PrimitiveBase& prim, const char* key, char* value) {
    bool geometry = false;
    if (std::strcmp(key, "radius") == 0) {
        geometry = read_float(value, prim.radius);
    } else if (std::strcmp(key, "shader") == 0) {
        prim.shader = shader_lookup(value);
    } else {
        const PrimitiveVector* entry = find_key(kPrimitiveVectors, key);
        if (!entry) return false;
        Vec3 before = prim.*entry->field;
        read_vector3(value, prim.*entry->field);
        geometry = !(prim.*entry->field == before);
    }
    prim.update();
    return geometry;
}

}  // namespace

const char* set_scene(char* args) {
    char* key = cut_token(args, kKeyDelims, &args);
    if (!key) return nullptr;
    if (is_help(key)) return kSceneHelp;
    char* value = cut_token(args, kValueDelims, &args);
    if (!value) return nullptr;
    const IntSetting* setting = find_key(kSceneSettings, key);
    int32_t v = 0;
    if (setting && read_int(value, v)) {
        if (!setting->frame_size) {
            *setting->target = v;
        } else if (v >= 1 && v <= kMaxFrameSize) {
            *setting->target = v;
            resize_frame();
        }
    }
    return value;
}

const char* set_camera(char* args) {
    char* key = cut_token(args, kKeyDelims, &args);
    if (!key) return nullptr;
    if (is_help(key)) return kCameraHelp;
    char* value = cut_token(args, kValueDelims, &args);
    if (!value) return nullptr;
    assert(scene.camera);
    if (const CameraKey* k = find_key(kCameraKeys, key)) read_vector3(value, scene.camera->*k->field);
    camera_update(*scene.camera);
    return value;
}

const char* set_Primitive(char* args) {
    char* number = cut_token(args, kKeyDelims, &args);
    if (!number) return nullptr;
    if (is_help(number)) return kPrimitiveHelp;
    int32_t objnum = -1;
    if (!read_int(number, objnum) || objnum < 0 || objnum > kMaxObjnum) return nullptr;
    char* key = cut_token(args, kKeyDelims, &args);
    char* value = key ? cut_token(args, kValueDelims, &args) : nullptr;
    if (!value) return nullptr;
    if (objnum < static_cast<int32_t>(scene.primitives.size()) &&
        apply_primitive_key(*scene.primitives[objnum], key, value))
        rebuild_accelerator();
    return value;
}

const char* set_background(char* args) {
    const char* name = cut_token(args, kKeyDelims, &args);
    if (!name) return nullptr;
    if (is_help(name)) return kBackgroundHelp;
    const ShaderFn shader = find_shader(name);
    if (!shader) {
        // Commands run on the main thread only, so one buffer for the answer will do.
        static char refusal[96];
        std::snprintf(refusal, sizeof refusal, "set_background: no shader named '%.40s'\n", name);
        return refusal;
    }
    assert(scene.background);
    scene.background->shader = shader;
    return name;
}
