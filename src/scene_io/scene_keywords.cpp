#include "scene_io/scene_keywords.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/name_table.h"
#include "core/numbers.h"
#include "core/printable.h"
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
bool take_words(SceneText& t, char** out, int n) {
    for (int i = 0; i < n; ++i)
        if (!(out[i] = split_next(kWordDelimiters, t.words))) return false;
    return true;
}

// A value in force, as a refusal shows it.
struct Shown {
    char text[64];
};

Shown shown(float v) {
    Shown s;
    std::snprintf(s.text, sizeof s.text, "%g", v);
    return s;
}
Shown shown(int32_t v) {
    Shown s;
    std::snprintf(s.text, sizeof s.text, "%i", v);
    return s;
}
Shown shown(Vec3 v) {
    Shown s;
    std::snprintf(s.text, sizeof s.text, "%g %g %g", v.x, v.y, v.z);
    return s;
}
Shown shown(Color c) { return shown(Vec3{c.r, c.g, c.b}); }

constexpr const char* kNotFinite = "not a finite number";

// "KEYWORD WORDS refused at line N of FILE: WHY; KEYWORD stays VALUE", a warning.
void refuse(const SceneText& t, char* const* words, int n, const char* why, const Shown& in_force) {
    char given[512];
    given[0] = '\0';
    for (int i = 0, used = 0; i < n && used < static_cast<int>(sizeof given); ++i)
        used += std::snprintf(given + used, sizeof given - used, i ? " %s" : "%s", words[i]);
    debug_log(5, "%s %s refused at line %i of %s: %s; %s stays %s\n", t.keyword, printable(given).text, t.keyword_line,
              printable(t.path).text, why, t.keyword, in_force.text);
}

// A Vec3 or Color field: three numbers, taken all or none.
template <auto field>
void read_triple(SceneText& t, PendingValues& p) {
    char* w[3];
    if (!take_words(t, w, 3)) return;
    const float v[3] = {read_decimal_float(w[0]), read_decimal_float(w[1]), read_decimal_float(w[2])};
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
        return refuse(t, w, 3, kNotFinite, shown(p.*field));
    p.*field = {v[0], v[1], v[2]};
}

// One number word into value; the word, or null when the text ends first or the number
// is beyond the float range (refused, in_force shown as what stays).
template <typename T>
char* take_finite(SceneText& t, const T& in_force, float& value) {
    char* w;
    if (!take_words(t, &w, 1)) return nullptr;
    value = read_decimal_float(w);
    if (std::isfinite(value)) return w;
    refuse(t, &w, 1, kNotFinite, shown(in_force));
    return nullptr;
}

template <float PendingValues::*field>
void read_number(SceneText& t, PendingValues& p) {
    float v;
    if (take_finite(t, p.*field, v)) p.*field = v;
}

// Whole-number settings are read as numbers and truncated toward zero.
template <int32_t PendingValues::*field>
void read_whole(SceneText& t, PendingValues& p) {
    float v;
    if (take_finite(t, p.*field, v)) p.*field = truncate_to_int(v);
}

// A frame side: a whole number of 1 or more, so that no frame of no pixels is made.
template <int32_t PendingValues::*field>
void read_side(SceneText& t, PendingValues& p) {
    float v;
    char* w = take_finite(t, p.*field, v);
    if (!w) return;
    const int32_t side = truncate_to_int(v);
    if (side < 1) return refuse(t, &w, 1, "a frame side is 1 or more", shown(p.*field));
    p.*field = side;
}

// Keywords this system accepts and has no use for: their values are read and dropped.
template <int count>
void drop_values(SceneText& t, PendingValues&) {
    char* w[count];
    take_words(t, w, count);
}

void read_no_shadow(SceneText& t, PendingValues& p) {
    char* w;
    if (take_words(t, &w, 1)) p.no_shadow = read_decimal_int(w);
}

void read_reflect(SceneText& t, PendingValues& p) {
    float v;
    if (!take_finite(t, p.reflect, v)) return;
    p.reflect = v;
    p.reflect_in_block = true;
}

void read_shader(SceneText& t, PendingValues& p) {
    char* w;
    if (!take_words(t, &w, 1)) return;
    p.shader = shader_lookup(w);
    // What the lookup takes for a shader of its own is no warning, whatever it matches.
    if (!find_shader(w) && p.shader == find_shader("general"))
        debug_log(5, "unknown shader '%s' at line %i of %s, using general\n", printable(w).text, t.keyword_line,
                  printable(t.path).text);
}

void read_name(SceneText& t, PendingValues& p) {
    char* w;
    if (take_words(t, &w, 1)) std::snprintf(p.name, sizeof p.name, "%s", w);
}

void read_nothing(SceneText&, PendingValues&) {}

// The rest of the line (the next line when `parse` ends its line) runs as a command.
// The command may load another scene; this reader keeps no state that would clash.
void run_parse(SceneText& t, PendingValues&) {
    char* line = split_next(kLineDelimiters, t.words);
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

void read_kind(SceneText& t, PendingValues& p);

using KeywordFn = void (*)(SceneText& text, PendingValues& pending);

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
    {"width", read_side<&PendingValues::width>},
    {"height", read_side<&PendingValues::height>},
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

// A word that names no kind is warned about and leaves the kind as it was.
void read_kind(SceneText& t, PendingValues& p) {
    char* w;
    if (!take_words(t, &w, 1)) return;
    if (const NameEntry<ObjectKind>* k = find_name(kKinds, w))
        p.kind = k->value.kind;
    else
        debug_log(5, "unknown object kind '%s' at line %i of %s\n", printable(w).text, t.keyword_line,
                  printable(t.path).text);
}

const NameEntry<ObjectKind>* kind_of(int32_t code) {
    for (const NameEntry<ObjectKind>& k : kKinds)
        if (k.value.kind == code) return &k;
    return nullptr;
}

bool finite_box(const PrimitiveBase& p) {
    const Vec3 lo = p.bounds_min, hi = p.bounds_max;
    return std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(lo.z) && std::isfinite(hi.x) &&
           std::isfinite(hi.y) && std::isfinite(hi.z);
}

// Finite values may still add up beyond the float range (a radius of 3e38 around 3e38):
// such an object would put the scene box, and the default camera, at infinity.
void finish_primitive(const NameEntry<ObjectKind>& kind, const PendingValues& p, const SceneText& t) {
    assert(p.shader);
    PrimitiveBase* prim = kind.value.make(p);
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
    if (!prim->unbounded() && !finite_box(*prim)) {
        debug_log(5, "%s refused at line %i of %s: its box is not finite\n", kind.word, t.words.piece_line,
                  printable(t.path).text);
        delete prim;
        return;
    }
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

bool apply_keyword(const char* word, SceneText& text, PendingValues& pending) {
    const Keyword* k = find_name(kKeywords, word);
    if (!k) return false;
    text.keyword = k->word;
    text.keyword_line = text.words.piece_line;
    k->value(text, pending);
    return true;
}

void finish_block(const PendingValues& pending, Scene& s, const SceneText& text) {
    const NameEntry<ObjectKind>* kind = kind_of(pending.kind);
    if (!kind) return;
    if (kind->value.make)
        finish_primitive(*kind, pending, text);
    else if (pending.kind == kCamera)
        place_camera(pending, s);
    else
        finish_light(pending, s);
}
