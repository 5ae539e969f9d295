/*
 * Turns the text of settings commands into changes of the global scene. A command cuts its words
 * from the argument text, looks up the key or shader name, checks the value and only then writes
 * the field. What depends on the field follows the write: new frame buffers, a camera update or a
 * rebuilt accelerator. Formatted answers share one static buffer, so a returned text holds only
 * until the next answer is made; set_scene's plain echo points into the caller's argument text
 * instead.
 */
#include "frontend/scene_commands.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/camera.h"
#include "core/command_tokens.h"
#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "core/value_readers.h"
#include "geometry/light.h"
#include "geometry/mesh_shading.h"
#include "geometry/primitive.h"
#include "geometry/triangle.h"
#include "geometry/triangle_mesh.h"
#include "shading/lighting.h"
#include "shading/shader_registry.h"
#include "shading/trace.h"

namespace {

// A setting's allowed values: low .. high; a high below 0 stands for the frame's larger side.
struct IntSetting {
    // Points at the global itself, so a write through the table takes effect at once and answers
    // can print the value in force.
    int32_t* target;
    bool frame_size;  // width or height: the buffers follow at once
    int32_t low, high;
};
using SceneKey = NameEntry<IntSetting>;

constexpr int32_t kNoLimit = INT32_MAX;
// A marker, not a limit: set_ranged replaces it with the frame's current larger side at each call,
// so the bound follows a resize.
constexpr int32_t kFrameSide = -1;

// set_frame_side handles width and height with its own check and does not read their low and high;
// for the other rows set_ranged enforces the two numbers.
const SceneKey kSceneSettings[] = {
    {"sub_dis", {&scene.sub_dis, false, 1, kFrameSide}},
    {"sub_level", {&scene.sub_level, false, 0, kNoLimit}},
    {"sub_var", {&scene.sub_var, false, 0, kNoLimit}},
    {"width", {&scene.width, true, 1, kNoLimit}},
    {"height", {&scene.height, true, 1, kNoLimit}},
    {"max_recurs", {&scene.max_recurs, false, 0, kMaxRecursDepth}},
    {"debug_level", {&debug_level, false, 1, 6}},
    {"interpolate", {&interpolate, false, 0, 1}},
    {"smooth", {&smooth_normals, false, 0, 1}},
};

// Member pointers rather than addresses, because scene.camera is itself a pointer and is followed
// only when the command runs.
const NameEntry<Vec3 Camera::*> kCameraKeys[] = {
    {"pos", &Camera::pos}, {"look", &Camera::lookat}, {"up", &Camera::up}, {"up_vector", &Camera::up}};

// Type 3 gives 1 << 3 = 8. A type outside 0 to 31 gives 0, which avoids an undefined shift and
// matches no key, not even shader with all its bits set.
constexpr uint32_t kind_bit(int32_t type) { return type >= 0 && type < 32 ? uint32_t{1} << type : 0; }

// The keys of set_Primitive and the kinds of object each one means something for.
struct PrimitiveKey {
    uint32_t kinds;  // kind_bit of each type code
    // apply_primitive_key takes a key with null here as shader if that is its word and as radius
    // otherwise, so a further non-vector key needs a branch of its own there.
    Vec3 PrimitiveBase::*vector;  // the field a vector key writes; null for the others
};

// A kind missing from a key's mask has that key refused before its value is read. kTriangle is in
// none of the first three masks, so a triangle takes only shader.
const NameEntry<PrimitiveKey> kPrimitiveKeys[] = {
    {"radius", {kind_bit(kSphere) | kind_bit(kDisc) | kind_bit(kCylinder) | kind_bit(kLineSegment), nullptr}},
    {"pos",
     {kind_bit(kSphere) | kind_bit(kPlane) | kind_bit(kDisc) | kind_bit(kCylinder) | kind_bit(kRectangle) |
          kind_bit(kLineSegment),
      &PrimitiveBase::pos}},
    {"normal",
     {kind_bit(kPlane) | kind_bit(kDisc) | kind_bit(kCylinder) | kind_bit(kRectangle) | kind_bit(kLineSegment),
      &PrimitiveBase::normal}},
    {"shader", {~uint32_t{0}, nullptr}},
};

struct KindName {
    int32_t type;
    const char* name;
};

const KindName kKindNames[] = {{kSphere, "a sphere"},     {kPlane, "a plane"},         {kDisc, "a disc"},
                               {kCylinder, "a cylinder"}, {kRectangle, "a rectangle"}, {kTriangle, "a triangle"},
                               {kLineSegment, "a line segment"}};

const char* kind_name(int32_t type) {
    for (const KindName& k : kKindNames)
        if (k.type == type) return k.name;
    return "this kind of object";
}

// What a command answers when its value was not taken as given. One answer at a time:
// the caller logs it before the next command runs.
constexpr size_t kReplySize = 500;  // as long as a command line
char reply[kReplySize];

// Text beyond 499 characters is cut. No argument may point into reply, since vsnprintf would then
// read the buffer it is writing. The attribute lets the compiler check arguments against the
// format.
__attribute__((format(printf, 1, 2))) const char* answer(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(reply, sizeof reply, format, args);
    va_end(args);
    return reply;
}

const char* shader_names_answer() {
    char names[kShaderNamesSize];
    list_shader_names(names, sizeof names);
    return answer("surface shaders:\n   %s\n", names);
}

// The value text as typed, before a reader splits it.
struct ValueCopy {
    explicit ValueCopy(const char* value) { std::snprintf(text, sizeof text, "%s", value); }
    char text[kReplySize];
};

// Expects scene.width and scene.height to be set already, as none of these calls is given a size.
// The hook may be null, and then no window is reopened.
void resize_frame() {
    allocate_buffers();
    camera_update(*scene.camera);
    if (window_reopen_hook) window_reopen_hook();
}

// width or height: a side below 1 is refused; a frame beyond the limit is fitted to it.
const char* set_frame_side(const SceneKey& side, int32_t v, const char* value) {
    if (v < 1) return answer("%s %s refused: a frame side is 1 or more; %s stays %i\n", side.word, value, side.word,
                             *side.value.target);
    // The target's address tells which side was named; the other keeps its size. With a 640x480
    // frame, "height 600" tries 640x600.
    int32_t w = side.value.target == &scene.width ? v : scene.width;
    int32_t h = side.value.target == &scene.height ? v : scene.height;
    // The fit works on copies of both sides and both are stored afterwards, so the buffers are
    // allocated for the fitted frame and never for the size asked for.
    bool fitted = fit_frame_size(w, h);
    scene.width = w;
    scene.height = h;
    resize_frame();
    if (fitted)
        return answer("%s %s is beyond the frame limit (%i a side, %lli pixels): the frame is %ix%i\n", side.word,
                      value, kMaxFrameSide, static_cast<long long>(max_frame_pixels), scene.width, scene.height);
    return value;
}

// Any other setting: a value outside its range is refused, with the range in words.
const char* set_ranged(const SceneKey& key, int32_t v, const char* value) {
    const IntSetting& r = key.value;
    // For a 640x480 frame the marker becomes 640. The 1 in the max keeps the range from being
    // empty while the frame has no size.
    const int32_t high = r.high == kFrameSide ? std::max({scene.width, scene.height, int32_t{1}}) : r.high;
    if (v >= r.low && v <= high) {
        *r.target = v;
        return value;
    }
    // The range in words: 0 with no limit gives "0 or more", 0 and 1 give "0 or 1", 1 and 6 give
    // "1 to 6". The unlimited case comes first, so INT32_MAX is not printed as a bound.
    char range[80];
    if (high == kNoLimit)
        std::snprintf(range, sizeof range, "%i or more", r.low);
    else if (high == r.low + 1)
        std::snprintf(range, sizeof range, "%i or %i", r.low, high);
    else
        std::snprintf(range, sizeof range, "%i to %i%s", r.low, high, r.high == kFrameSide ? " (the frame's larger side)" : "");
    return answer("%s %s refused: %s is %s; %s stays %i\n", key.word, value, key.word, range, key.word, *r.target);
}

// A vector is taken whole or not at all.
bool read_whole_vector(char* value, Vec3& target) {
    // The reader works on a copy, so one that fails after the first component leaves the target as
    // it was.
    Vec3 v = target;
    if (!read_vector3(value, v)) return false;
    target = v;
    return true;
}

// Applies one key to a primitive; returns the answer and sets geometry when its shape moved.
// Sets the key's value on prim; applied tells whether it took it.
const char* apply_primitive_key(PrimitiveBase& prim, const char* key, char* value, bool& geometry, bool& applied) {
    const NameEntry<PrimitiveKey>* entry = find_name<LetterCase::kAny>(kPrimitiveKeys, key);
    if (!entry) return answer("set_Primitive: unknown key %s; nothing changed\n", key);
    if (!(entry->value.kinds & kind_bit(prim.type)))
        return answer("%s means nothing for %s: nothing changed\n", entry->word, kind_name(prim.type));
    // Taken before any reader runs, because both the refusals and the echo quote the value as it
    // was typed.
    ValueCopy typed(value);
    if (entry->value.vector) {
        Vec3& field = prim.*entry->value.vector;
        Vec3 before = field;
        if (!read_whole_vector(value, field))
            return answer("%s %s refused: %s stays %g,%g,%g\n", entry->word, typed.text, entry->word, before.x, before.y,
                          before.z);
        // Giving a field the value it already has does not count as a move, which spares the
        // caller a rebuild of the accelerator.
        geometry = !(field == before);
    } else if (words_equal(entry->word, "shader")) {
        // Listing the names returns with applied still false, so asking about a mesh face does not
        // give it a record of its own.
        if (words_equal(value, "?")) return shader_names_answer();
        const ShaderFn shader = find_shader(value);
        if (!shader) return answer("set_Primitive: no shader named '%.40s'; nothing changed\n", value);
        prim.shader = shader;
    } else {
        // Read into a local, so a refused radius leaves the object's own untouched and the answer
        // can print it.
        float radius = prim.radius;
        if (!read_float(value, radius) || radius < 0)
            return answer("radius %s refused: a radius is 0 or more; radius stays %g\n", typed.text, prim.radius);
        geometry = radius != prim.radius;
        prim.radius = radius;
    }
    // Reached only when the value was taken: each refusal above has returned with applied and
    // geometry both still false. The update comes after the field is written, so it sees the new
    // value.
    prim.update();
    applied = true;
    // typed ends with this function, so its text is copied into reply rather than returned
    // directly.
    return answer("%s", typed.text);
}

}  // namespace

const char* set_scene(char* args) {
    char* key = cut_token(args, kKeyDelims, &args);
    if (!key) return nullptr;
    char* value = cut_token(args, kValueDelims, &args);
    if (!value) return nullptr;
    // The key matches in any letter case; the answers use the table's spelling of it.
    const SceneKey* setting = find_name<LetterCase::kAny>(kSceneSettings, key);
    if (!setting) return answer("set_scene: unknown key %s; nothing changed\n", key);
    int32_t v = 0;
    if (!read_int(value, v))
        return answer("%s %s refused: %s stays %i\n", setting->word, value, setting->word, *setting->value.target);
    if (setting->value.frame_size) return set_frame_side(*setting, v, value);
    return set_ranged(*setting, v, value);
}

const char* set_camera(char* args) {
    char* key = cut_token(args, kKeyDelims, &args);
    if (!key) return nullptr;
    char* value = cut_token(args, kValueDelims, &args);
    if (!value) return nullptr;
    assert(scene.camera);
    ValueCopy typed(value);
    const char* reply_text = nullptr;
    if (const NameEntry<Vec3 Camera::*>* k = find_name<LetterCase::kAny>(kCameraKeys, key)) {
        // A refused vector leaves the field unchanged, so the refusal below prints the position or
        // direction still in force.
        Vec3& field = scene.camera->*k->value;
        reply_text = read_whole_vector(value, field)
                         ? answer("%s", typed.text)
                         : answer("%s %s refused: %s stays %g,%g,%g\n", k->word, typed.text, k->word, field.x,
                                  field.y, field.z);
    } else if (words_equal_any_case(key, "units")) {
        reply_text = answer("units changes nothing: the field of view is fixed\n");
    } else {
        reply_text = answer("set_camera: unknown key %s; nothing changed\n", key);
    }
    // Runs whatever the answer was; after a refusal it works from unchanged fields. It has to
    // follow the write above, which is why the answer waits in reply_text.
    camera_update(*scene.camera);
    return reply_text;
}

const char* set_Primitive(char* args) {
    char* number = cut_token(args, kKeyDelims, &args);
    if (!number) return nullptr;
    int32_t objnum = -1;
    char* key = cut_token(args, kKeyDelims, &args);
    // All words are cut before the first check, yet a bad number is answered ahead of a missing
    // value.
    char* value = key ? cut_token(args, kValueDelims, &args) : nullptr;
    if (!read_int(number, objnum) || objnum < 0)
        return answer("set_Primitive: '%.40s' is no object number; nothing changed\n", number);
    if (!value) return answer("usage: set_Primitive <objnum> <key> <value> ('set_Primitive ?' lists the keys)\n");
    // Numbers run from 0 to size - 1: with 4 objects, 3 is the last one taken, and an empty scene
    // refuses them all.
    if (objnum >= static_cast<int32_t>(scene.primitives.size()))
        return answer("set_Primitive: no object %i (the scene has %zu); nothing changed\n", objnum,
                      scene.primitives.size());
    // A reference to the list's slot, not a copy of the pointer, so that a mesh face can be
    // replaced in the list below.
    PrimitiveBase*& object = scene.primitives[static_cast<size_t>(objnum)];
    bool geometry = false, applied = false;
    if (const int32_t face = object->face_at(static_cast<size_t>(objnum)); face >= 0) {
        // A mesh's face changed alone gets a record of its own, and the tree names it.
        std::unique_ptr<Triangle> own(static_cast<const MeshFaces*>(object)->make_triangle(face));
        // The change is tried on the separate record. If it is refused, own frees the record on
        // return and the slot still refers to the mesh.
        const char* reply_text = apply_primitive_key(*own, key, value, geometry, applied);
        if (applied) {
            // Ownership passes to the scene's list. The accelerator is rebuilt after the slot
            // changes and whatever the key was, since even a new shader means another object in
            // that slot.
            object = own.release();
            rebuild_accelerator();
        }
        return reply_text;
    }
    const char* reply_text = apply_primitive_key(*object, key, value, geometry, applied);
    // Here the object stays the same one, so a new shader needs no rebuild; only a changed
    // position, normal or radius does.
    if (geometry) rebuild_accelerator();
    return reply_text;
}

const char* set_background(char* args) {
    const char* name = cut_token(args, kKeyDelims, &args);
    if (!name) return nullptr;
    char names[kShaderNamesSize];
    list_shader_names(names, sizeof names);
    if (words_equal(name, "?"))
        return answer("usage: set_background <shader name>: the sky's colour for rays that meet nothing\n"
                      "backgrounds: back_black (the default), gradiant, purple_gradiant, mountains\n"
                      "every surface shader is taken too:\n   %s\n",
                      names);
    const ShaderFn shader = find_shader(name);
    if (!shader) return answer("set_background: no shader named '%.40s'; the sky stays as it is\n", name);
    assert(scene.background);
    // Only the shader of the existing background object changes. An unknown name has returned
    // before this, so the shader is never set to null.
    scene.background->shader = shader;
    return answer("%s", name);
}

const char* set_all_shaders(char* args) {
    const char* name = cut_token(args, kKeyDelims, &args);
    if (!name) return answer("usage: set_all_shaders <shader name> ('set_all_shaders ?' lists them)\n");
    if (words_equal(name, "?")) return shader_names_answer();
    const ShaderFn shader = find_shader(name);
    if (!shader) return answer("set_all_shaders: no shader named '%.40s'; nothing changed\n", name);
    // Only shaders change and the list keeps its objects, so the accelerator is not rebuilt.
    for (PrimitiveBase* p : scene.primitives) p->shader = shader;
    return answer("%s", name);
}

void fit_view(bool z_up) {
    assert(scene.camera);
    // Must come before the light is placed, which reads the camera's new position and target.
    camera_fit(scene, z_up ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
    // The light a scene without camera got stands where the old camera's view put it:
    // it comes along, so the model is lit from the front, and as brightly as a model a
    // few units across would be however large this one is.
    PrimitiveBase* light = scene.lights[0];
    // A light in slot 0 while the count is 0 is the default one; lights the scene counts itself
    // are left alone.
    if (scene.light_count != 0 || !light) return;
    constexpr float kNearLight = 3;
    const Camera& c = *scene.camera;
    light->pos = c.pos;
    // The light stands at the camera, so its distance to the target is the length used here. If
    // the fall-off were 0.5 at 3 units and 0.1 at the new distance, the diffuse colour would be 5
    // times the default. Starting from the constant rather than the light's present colour keeps
    // repeated fits from multiplying up.
    light->diffuse = kDefaultLightDiffuse * (distance_falloff(kNearLight) / distance_falloff(length(c.lookat - c.pos)));
}

const char* fit(char* args) {
    const char* axis = cut_token(args, kKeyDelims, &args);
    // No axis at all is accepted and means y up; a wrong one returns before the camera or the
    // light moves.
    if (axis && !words_equal_any_case(axis, "z") && !words_equal_any_case(axis, "y"))
        return answer("fit: '%.20s' is no up axis (fit, fit y or fit z); the camera stays\n", axis);
    fit_view(axis && words_equal_any_case(axis, "z"));
    const Camera& c = *scene.camera;
    return answer("fit: from %g,%g,%g at %g,%g,%g\n", c.pos.x, c.pos.y, c.pos.z, c.lookat.x, c.lookat.y, c.lookat.z);
}
