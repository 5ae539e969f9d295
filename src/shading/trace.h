#pragma once
// The tracing core: primary rays per pixel, shadow rays, and the pieces every
// recursive shader uses to follow secondary rays.
#include "core/random.h"
#include "core/shade_record.h"
#include "core/vec3.h"

struct Ray;
struct HitRecord;

// Traces, shades and (inside the frame) stores pixel position (x, y); fractional
// positions are allowed and truncated toward zero for the pixel they write.
void trace_pixel(float x, float y);

// trace_pixel of (x, y), (x + 1, y), ... (x + count - 1, y) in that order, with the
// primary rays of neighbouring pixels traced together: every pixel and record comes out
// as trace_pixel would make it.
void trace_pixels(int x, int y, int count);

// trace_pixels of rows y and y + 1 over the same span, with the primary rays of 4 x 2
// neighbouring pixels traced together. Row y's shaders draw from the random stream whose
// state is streams[0], row y + 1's from streams[1], and each state is carried on as if its
// row were traced alone: every pixel, record and stream comes out as that would make it.
void trace_row_pair(int x, int y, int count, RandState* streams);

// Traces and shades pixel position (x, y) as trace_pixel does, but leaves the record and
// the unclamped colour to the caller: nothing of the frame is written. The record is as
// the shader left it but for its hit point, which stays where the ray met the scene (the
// shaders move theirs off the surface).
void trace_sample(float x, float y, ShadeRecord& rec, Color& colour);

// The primary rays through count sample positions (x[i], y[i]) and their nearest hits,
// as trace_sample finds them, traced together in packets: found[i] tells whether
// hits[i] holds a hit.
void find_primary_hits(const float* x, const float* y, int count, Ray* rays, HitRecord* hits, bool* found);

// The record trace_sample hands to the shader for position (x, y), from its ray and what
// find_primary_hits found for it: trace_pixel's geometry without its shading.
void primary_record(float x, float y, const Ray& ray, const HitRecord& hit, bool found, ShadeRecord& rec);

// The rest of trace_sample for position (x, y), from its ray and what find_primary_hits
// found for it.
void shade_sample(float x, float y, const Ray& ray, const HitRecord& hit, bool found, ShadeRecord& rec,
                  Color& colour);

// Clamps colour to 0..255 in place (NaN becomes 0) and writes its three bytes to
// pixel (x, y); a position outside the frame writes and clamps nothing.
void put_pixel(int x, int y, Color& colour);

// True when the ray from `from` along d (any length) hits something strictly nearer
// than max_distance.
bool is_occluded(Vec3 from, Vec3 d, float max_distance);

// Resets child to a secondary record of parent: origin at the parent's hit point,
// same prim, face (and facet) and light_index, tag -1, depth + 1; hit_point, dir and normal zero. Field by
// field, and inline so that the caller's own clearing of child goes: every reflection
// makes one, and a whole-record clear compiles to a slow string instruction.
inline void make_child_record(ShadeRecord& child, const ShadeRecord& parent) {
    static_assert(sizeof(ShadeRecord) == 96, "make_child_record sets every field");
    child.prim = parent.prim;
    child.screen = {};
    child.tag = -1;
    child.light_index = parent.light_index;
    child.origin = parent.hit_point;
    child.hit_point = {};
    child.dir = {};
    child.normal = {};
    child.depth = parent.depth + 1;
    child.face = parent.face;
    child.facet = parent.facet;
}

// How far along its own direction a secondary ray starts from the child's origin: that
// origin lies on (or just off) the surface the ray leaves, where a plane or triangle
// would be met again at distance 0, and a ray through the surface must start beyond it.
inline constexpr float kLeavingStep = 0.01f;

// Traces from child.origin (a kLeavingStep along the ray) along child.dir: on a hit the
// child takes the primitive, hit point and unit direction and is shaded by that primitive;
// on a miss the background shades it unchanged. The colour goes into out.
void follow_ray(ShadeRecord& child, Color& out);

// follow_ray of children[0 .. count - 1] in that order (count at most kRayPacket), their
// rays traced together, each colour into out[i]. states[i] is the random stream's state
// right after children[i]'s direction was drawn: child i is shaded from it, as it would be
// had the children been drawn and followed one by one, for as long as no shading draws from
// the stream. The first child whose shading does ends the run, since the directions after
// it were drawn from a state the stream has left. Returns how many children were shaded;
// the stream is left where one-by-one following would leave it after the last of them.
int follow_rays(ShadeRecord* children, const RandState* states, int count, Color* out);

// Secondary rays never go deeper than this, whatever max_recurs says: each level takes
// stack, and a setting of thousands between two mirrors would overflow it.
inline constexpr int32_t kMaxRecursDepth = 64;

// The recursion limit: true (after logging) when rec is deeper than max_recurs (or than
// kMaxRecursDepth), in which case the shader returns without touching its colour.
bool past_max_recurs(const ShadeRecord& rec);

// rec.normal := the primitive's normal at hit_point, normalised.
void store_unit_normal(ShadeRecord& rec);

// How far general lifts the point it lights off the surface, along the unit normal, so
// that its shadow and mirror rays do not meet the surface itself.
inline constexpr float kLightingLift = 0.1f;

// The unit normal for a record that carries none: a primary record comes with a zero
// normal, so a material shader used as an object's own shader takes it here first. A
// normal already given (rippled, or moved by the caller) is left as it is.
inline void ensure_normal(ShadeRecord& rec) {
    if (rec.normal == Vec3{}) store_unit_normal(rec);
}
