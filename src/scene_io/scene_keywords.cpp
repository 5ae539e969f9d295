#include "scene_io/scene_keywords.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/numbers.h"
#include "core/scene.h"
#include "geometry/cylinder.h"
#include "geometry/disc.h"
#include "geometry/light.h"
#include "geometry/line_segment.h"
#include "geometry/plane.h"
#include "geometry/rectangle.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"
#include "scene_io/text_file.h"
#include "shading/shader_registry.h"

void (*parse_command_hook)(char* line) = nullptr;

namespace {

constexpr size_t kCommandLength = 255;  // the longest `parse` command passed on
constexpr float kDefaultReflect = 0.5f;  // of a primitive whose block gives no reflect
static_assert(sizeof(PendingValues::name) == sizeof(PrimitiveBase::name));

// Takes the next n words; false when the text ends first.
bool take_words(SplitCursor& words, char** out, int n) {
    for (int i = 0; i < n; ++i)
        if (!(out[i] = split_next(kWordDelimiters, words))) return false;
    return true;
}

// A Vec3 or Color field: three numbers.
template <auto field>
void read_triple(SplitCursor& words, PendingValues& p) {
    char* w[3];
    if (take_words(words, w, 3))
        p.*field = {read_decimal_float(w[0]), read_decimal_float(w[1]), read_decimal_float(w[2])};
}

template <float PendingValues::*field>
void read_number(SplitCursor& words, PendingValues& p) {
    char* w;
    if (take_words(words, &w, 1)) p.*field = read_decimal_float(w);
}

// Whole-number settings are read as numbers and truncated toward zero.
template <int32_t PendingValues::*field>
void read_whole(SplitCursor& words, PendingValues& p) {
    char* w;
    if (take_words(words, &w, 1)) p.*field = truncate_to_int(read_decimal_float(w));
}

// Keywords this system accepts and has no use for: their values are read and dropped.
template <int count>
void drop_values(SplitCursor& words, PendingValues&) {
    char* w[count];
    take_words(words, w, count);
}

void read_no_shadow(SplitCursor& words, PendingValues& p) {
    char* w;
    if (take_words(words, &w, 1)) p.no_shadow = read_decimal_int(w);
}

void read_reflect(SplitCursor& words, PendingValues& p) {
    char* w;
    if (!take_words(words, &w, 1)) return;
    p.reflect = read_decimal_float(w);
    p.reflect_in_block = true;
}

void read_shader(SplitCursor& words, PendingValues& p) {
    char* w;
    if (take_words(words, &w, 1)) p.shader = shader_lookup(w);
}

void read_name(SplitCursor& words, PendingValues& p) {
    char* w;
    if (take_words(words, &w, 1)) std::snprintf(p.name, sizeof p.name, "%s", w);
}

void read_nothing(SplitCursor&, PendingValues&) {}

// The rest of the line (the next line when `parse` ends its line) runs as a command.
// The command may load another scene; this reader keeps no state that would clash.
void run_parse(SplitCursor& words, PendingValues&) {
    char* line = split_next(kLineDelimiters, words);
    if (!line) return;
    char command[kCommandLength + 1];
    std::snprintf(command, sizeof command, "%s", line);
    if (parse_command_hook) parse_command_hook(command);
}

PrimitiveBase* make_rectangle(const PendingValues& p) {
    auto* r = new Rectangle();
    r->extent_up = length(p.up_vector);
    r->extent_side = p.radius;
    return r;
}

// A triangle's corners are given by pos, up_vector and normal, in that order.
PrimitiveBase* make_triangle(const PendingValues& p) {
    auto* t = new Triangle();
    t->vertex_a = p.pos;
    t->vertex_b = p.up_vector;
    t->vertex_c = p.normal;
    return t;
}

template <typename Kind>
PrimitiveBase* make_plain(const PendingValues&) {
    return new Kind();
}

void read_kind(SplitCursor& words, PendingValues& p);

using KeywordFn = void (*)(SplitCursor& words, PendingValues& pending);

using Keyword = NameEntry<KeywordFn>;

constexpr Keyword kKeywords[] = {
    {"obj_type", read_kind},
    {"pos", read_triple<&PendingValues::pos>},
    {"rotation", drop_values<3>},
    {"normal", read_triple<&PendingValues::normal>},
    {"look", read_triple<&PendingValues::look>},
    {"up_vector", read_triple<&PendingValues::up_vector>},
    {"trans", read_number<&PendingValues::trans>},
    {"refract", read_number<&PendingValues::refract>},
    {"glossy", read_number<&PendingValues::glossy>},
    {"reflect", read_reflect},
    {"ambient", read_triple<&PendingValues::ambient>},
    {"specular", read_triple<&PendingValues::specular>},
    {"diffuse", read_triple<&PendingValues::diffuse>},
    {"radius", read_number<&PendingValues::radius>},
    {"dist", drop_values<1>},
    {"spec_alpha", read_number<&PendingValues::spec_alpha>},
    {"no_shadow", read_no_shadow},
    {"width", read_whole<&PendingValues::width>},
    {"height", read_whole<&PendingValues::height>},
    {"max_recurs", read_whole<&PendingValues::max_recurs>},
    {"antialiasing", drop_values<1>},
    {"sub_dis", read_whole<&PendingValues::sub_dis>},
    {"sub_var", read_whole<&PendingValues::sub_var>},
    {"sub_level", read_whole<&PendingValues::sub_level>},
    {"units", drop_values<1>},
    {"parse", run_parse},
    {"debug_level", read_nothing},  // accepted; the word after it is an ordinary block word
    {"shader", read_shader},
    {"name", read_name},
};

// The words of obj_type. Kinds with a maker are primitives; the camera and the lights
// have none.
struct ObjectKind {
    int32_t kind;
    PrimitiveBase* (*make)(const PendingValues&);
};

constexpr NameEntry<ObjectKind> kKinds[] = {
    {"sphere", {kSphere, make_plain<Sphere>}},
    {"plane", {kPlane, make_plain<Plane>}},
    {"disc", {kDisc, make_plain<Disc>}},
    {"light", {kPointLight, nullptr}},
    {"camera", {kCamera, nullptr}},
    {"cylinder", {kCylinder, make_plain<Cylinder>}},
    {"rectangle", {kRectangle, make_rectangle}},
    {"triangle", {kTriangle, make_triangle}},
    {"light_sphere", {kSphereLight, nullptr}},
    {"light_spot", {kSpotLight, nullptr}},
    {"light_infinite", {kInfiniteLight, nullptr}},
    {"line_segment", {kLineSegment, make_plain<LineSegment>}},
};

// A word that names no kind leaves the kind as it was.
void read_kind(SplitCursor& words, PendingValues& p) {
    char* w;
    if (!take_words(words, &w, 1)) return;
    if (const NameEntry<ObjectKind>* k = find_name(kKinds, w)) p.kind = k->value.kind;
}

const ObjectKind* kind_of(int32_t code) {
    for (const NameEntry<ObjectKind>& k : kKinds)
        if (k.value.kind == code) return &k.value;
    return nullptr;
}

void finish_primitive(const ObjectKind& kind, const PendingValues& p) {
    assert(p.shader);
    PrimitiveBase* prim = kind.make(p);
    if (p.name[0]) std::memcpy(prim->name, p.name, sizeof prim->name);
    prim->pos = p.pos;
    prim->ambient = p.ambient;
    prim->specular = p.specular;
    prim->diffuse = p.diffuse;
    prim->up_vector = p.up_vector;
    prim->normal = p.normal;
    prim->glossy = p.glossy;
    prim->trans = p.trans;
    prim->refract = p.refract;
    prim->radius = p.radius;
    prim->spec_alpha = p.spec_alpha;
    prim->shader = p.shader;
    prim->no_shadow = (p.no_shadow & 0xff) != 0;  // the low eight bits
    prim->reflect = p.reflect_in_block ? p.reflect : kDefaultReflect;
    prim->update();
    add_primitive(prim);
}

void finish_light(const PendingValues& p, Scene& s) {
    PrimitiveBase* light = make_light(p.kind);
    light->pos = p.pos;
    if (p.kind == kInfiniteLight) normalize(light->pos);  // a direction
    if (p.kind == kSpotLight) light->normal = p.normal;
    light->ambient = p.ambient;
    light->specular = p.specular;
    light->diffuse = p.diffuse;
    if (p.kind != kInfiniteLight) {
        light->trans = p.trans;
        light->reflect = p.reflect;
        light->refract = p.refract;
        light->radius = p.radius;
        light->spec_alpha = p.spec_alpha;
    }
    // add_light releases a light that no slot is left for; it warns about it.
    if (add_light(s, light)) debug_log(4, "Light[%i], type[%i-light] - ok\n", light->objnum, p.kind);
}

void place_camera(const PendingValues& p, Scene& s) {
    assert(s.camera);
    s.camera->pos = p.pos;
    s.camera->lookat = p.look;
    s.camera->up = p.up_vector;
    debug_log(4, "setting up camera\n");
    s.width = p.width;
    s.height = p.height;
    s.max_recurs = p.max_recurs;
    s.sub_dis = p.sub_dis;
    s.sub_var = p.sub_var;
    s.sub_level = p.sub_level;
    camera_update(*s.camera);
    debug_log(4, "Camera- ok\n");
}

}  // namespace

bool apply_keyword(const char* word, SplitCursor& words, PendingValues& pending) {
    const Keyword* k = find_name(kKeywords, word);
    if (k) k->value(words, pending);
    return k != nullptr;
}

void finish_block(const PendingValues& pending, Scene& s) {
    const ObjectKind* kind = kind_of(pending.kind);
    if (!kind) return;
    if (kind->make)
        finish_primitive(*kind, pending);
    else if (pending.kind == kCamera)
        place_camera(pending, s);
    else
        finish_light(pending, s);
}
