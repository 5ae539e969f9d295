#include "shading/trace.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cassert>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/random.h"
#include "core/ray.h"
#include "core/scene.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh.h"
#include "geometry/triangle.h"
#include "geometry/triangle_mesh.h"

namespace {

// Before the first scene is set up there is no accelerator: every ray misses.
bool nearest_hit(const Ray& ray, HitRecord& hit) {
    return scene.accelerator && scene.accelerator->closest_hit(ray, hit);
}

void shade(const PrimitiveBase* prim, ShadeRecord& rec, Color& out) {
    assert(prim && prim->shader);
    prim->shader(rec, out);
}

size_t pixel_index(int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(scene.width) + static_cast<size_t>(x);
}

uint8_t to_byte(float& channel) {
    // Written as "not at least 0" so that NaN clamps to 0 instead of reaching the
    // float-to-integer conversion, which is undefined for it.
    if (!(channel >= 0)) channel = 0;
    else if (channel > 255) channel = 255;
    return static_cast<uint8_t>(channel);
}

// put_pixel's writing, clamps included, at the pixel's three bytes.
void write_bytes(uint8_t* pixel, Color& colour) {
    pixel[0] = to_byte(colour.r);
    pixel[1] = to_byte(colour.g);
    pixel[2] = to_byte(colour.b);
}

// Pixels (x, y) to (x + count - 1, y) all lie in the frame and in its buffers, which
// store_pixel tests pixel by pixel.
bool span_inside(int x, int y, int count) {
    if (count <= 0 || x < 0 || y < 0 || y >= scene.height || x > scene.width - count) return false;
    const size_t last = pixel_index(x + count - 1, y);
    return last < scene.pixel_records.size() && last * 3 + 2 < scene.frame_image.size();
}

// In place: a ray built apart and copied over would be read back in 16-byte pieces from
// its smaller stores, which stalls.
void set_primary_ray(Ray& ray, float x, float y) {
    ray.origin = scene.camera->pos;
    prepare_ray(ray, primary_direction(*scene.camera, x, y));
}

// The pixel that position (x, y) falls in: false outside the frame.
bool pixel_of(float x, float y, int& px, int& py) {
    // Truncation toward zero maps (-1, width) onto the columns 0 .. width-1; the range
    // test comes first so that NaN and huge positions never reach the conversion.
    if (!(x > -1 && x < static_cast<float>(scene.width) && y > -1 && y < static_cast<float>(scene.height)))
        return false;
    px = static_cast<int>(x);
    py = static_cast<int>(y);
    return true;
}

void store_record(int px, int py, const ShadeRecord& rec) {
    const size_t slot = pixel_index(px, py);
    // The frame size may have been changed without new buffers yet: never write past them.
    if (slot < scene.pixel_records.size()) scene.pixel_records.store(slot, rec);
}

// Writes the shaded pixel position (x, y) into the frame and its record into pixel_records.
void store_pixel(float x, float y, const ShadeRecord& rec, Color& colour) {
    int px, py;
    if (!pixel_of(x, y, px, py)) return;
    put_pixel(px, py, colour);
    store_record(px, py, rec);
}

// Starts fetching what shading the found hits among the count (bit i for hits[i]) reads: a
// triangle's 216 bytes, or what a mesh face needs beyond its hit (its record is shared, and
// in the cache).
// The cache misses of neighbouring pixels' primitives then overlap instead of coming one
// after another. Always inline: GCC counts a function of prefetches alone as one without
// effects and drops its calls.
[[gnu::always_inline]] inline void prefetch_hit_records(const HitRecord* hits, int found, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(found >> i & 1)) continue;
        if (hits[i].face >= 0) {
            // Only a mesh's records stand for faces.
            static_cast<const MeshFaces*>(hits[i].prim)->prefetch_face(hits[i].face);
            continue;
        }
        const char* record = reinterpret_cast<const char*>(hits[i].prim);
        for (size_t at = 0; at < sizeof(Triangle); at += 64) _mm_prefetch(record + at, _MM_HINT_T0);
    }
}

// The nearest hits of count prepared rays traced as one packet, what shading them reads
// fetched ahead: bit i tells whether hits[i] holds a hit.
int packet_hits(const Ray* rays, HitRecord* hits, int count) {
    for (int i = 0; i < count; ++i) hits[i] = HitRecord{};
    const int found = scene.accelerator ? scene.accelerator->closest_hit_packet(rays, hits, count) : 0;
    prefetch_hit_records(hits, found, count);
    return found;
}

// Shades pixels (x, y) .. (x + count - 1, y) from their rays and hits (found: bit i for
// hits[i]) and stores them: straight into the frame and the records where the row's span
// lies inside them (inside), else as store_pixel does.
void shade_pixels(int x, int y, int count, const Ray* rays, const HitRecord* hits, int found, bool inside,
                  ShadeRecord& rec) {
    for (int i = 0; i < count; ++i) {
        const float px = static_cast<float>(x + i), py = static_cast<float>(y);
        Color colour;
        shade_sample(px, py, rays[i], hits[i], found >> i & 1, rec, colour);
        if (!inside) {
            store_pixel(px, py, rec, colour);
            continue;
        }
        const size_t slot = pixel_index(x + i, y);
        write_bytes(&scene.frame_image[slot * 3], colour);
        scene.pixel_records.store(slot, rec);
    }
}

}  // namespace

// What the ray hit, or the background. Field by field: a temporary built first and copied
// over would be read back in 16-byte pieces from its smaller stores, which stalls every pixel.
void primary_record(float x, float y, const Ray& ray, const HitRecord& hit, bool found, ShadeRecord& rec) {
    const PrimitiveBase* prim = found ? hit.prim : scene.background;
    rec.prim = prim;
    rec.screen = {x, y, 0};
    // Only a mesh's records stand for faces (MeshFaces is final: no virtual call).
    rec.tag = found && hit.face >= 0 ? static_cast<const MeshFaces*>(prim)->face_objnum(hit.face) : prim->objnum;
    rec.light_index = 0;
    rec.origin = {};
    rec.hit_point = found ? hit.point : Vec3{};
    rec.dir = ray.dir;
    rec.normal = {};
    rec.depth = 0;
    rec.face = found ? hit.face : -1;
    rec.facet = found ? hit.facet : Vec3{};
}

void shade_sample(float x, float y, const Ray& ray, const HitRecord& hit, bool found, ShadeRecord& rec,
                  Color& colour) {
    primary_record(x, y, ray, hit, found, rec);
    colour = Color{};
    shade(rec.prim, rec, colour);
    // Shaders lift the point off the surface for their own rays; the record keeps where
    // the ray met the scene, which reprojection projects back onto this pixel.
    rec.hit_point = found ? hit.point : Vec3{};
}

void trace_sample(float x, float y, ShadeRecord& rec, Color& colour) {
    assert(scene.camera && scene.background);
    Ray ray;
    set_primary_ray(ray, x, y);
    HitRecord hit;
    const bool found = nearest_hit(ray, hit);
    shade_sample(x, y, ray, hit, found, rec, colour);
}

void find_primary_hits(const float* x, const float* y, int count, Ray* rays, HitRecord* hits, bool* found) {
    assert(scene.camera);
    for (int first = 0; first < count; first += kRayPacket) {
        const int size = std::min(kRayPacket, count - first);
        for (int i = first; i < first + size; ++i) set_primary_ray(rays[i], x[i], y[i]);
        if (size == 1) {  // one ray walks faster alone
            hits[first] = HitRecord{};
            found[first] = nearest_hit(rays[first], hits[first]);
            continue;
        }
        const int hit = packet_hits(rays + first, hits + first, size);
        for (int i = 0; i < size; ++i) found[first + i] = (hit >> i & 1) != 0;
    }
}

void trace_pixel(float x, float y) {
    ShadeRecord rec;
    Color colour;
    trace_sample(x, y, rec, colour);
    store_pixel(x, y, rec, colour);
}

void trace_pixels(int x, int y, int count) {
    assert(scene.camera && scene.background);
    // Made once for the span, not per packet or pixel: primary_rays sets every field of
    // its rays, and shade_sample every field of the record.
    Ray rays[kRayPacket];
    HitRecord hits[kRayPacket];
    ShadeRecord rec;
    const bool inside = span_inside(x, y, count);
    for (int first = x; first < x + count; first += kRayPacket) {
        const int size = std::min(kRayPacket, x + count - first);
        primary_rays(*scene.camera, first, y, size, rays);
        shade_pixels(first, y, size, rays, hits, packet_hits(rays, hits, size), inside, rec);
    }
}

void trace_row_pair(int x, int y, int count, RandState* streams) {
    assert(scene.camera && scene.background);
    // Four columns of each row: a block of 4 x 2 rays lies closer together than eight rays
    // of one row, so they part later in the tree.
    constexpr int kColumns = kRayPacket / 2;
    Ray rays[kRayPacket];
    HitRecord hits[kRayPacket];
    ShadeRecord rec;
    const bool inside[2] = {span_inside(x, y, count), span_inside(x, y + 1, count)};
    for (int first = x; first < x + count; first += kColumns) {
        const int size = std::min(kColumns, x + count - first);
        primary_rays(*scene.camera, first, y, size, rays);
        primary_rays(*scene.camera, first, y + 1, size, rays + size);
        const int found = packet_hits(rays, hits, 2 * size);
        for (int row = 0; row < 2; ++row) {
            set_rand15_state(streams[row]);
            const int at = row * size;
            shade_pixels(first, y + row, size, rays + at, hits + at, found >> at, inside[row], rec);
            streams[row] = rand15_state();
        }
    }
}

void put_pixel(int x, int y, Color& colour) {
    if (x < 0 || y < 0 || x > scene.width - 1 || y > scene.height - 1) return;
    const size_t at = pixel_index(x, y) * 3;
    if (at + 2 >= scene.frame_image.size()) return;
    write_bytes(&scene.frame_image[at], colour);
}

bool is_occluded(Vec3 from, Vec3 d, float max_distance) {
    Ray ray;
    ray.origin = from;
    prepare_ray(ray, d);
    // Any hit nearer than max_distance answers; the nearest one need not be found.
    return scene.accelerator && scene.accelerator->any_hit(ray, max_distance);
}

namespace {

// The secondary ray of child, as follow_ray traces it.
void prepare_child_ray(Ray& ray, const ShadeRecord& child) {
    prepare_ray(ray, child.dir);
    ray.origin = child.origin + ray.dir * kLeavingStep;
}

// follow_ray's shading of child once its ray's nearest hit is known.
void shade_child(ShadeRecord& child, const Ray& ray, const HitRecord& hit, bool found, Color& out) {
    if (found) {
        child.prim = hit.prim;
        child.face = hit.face;
        child.facet = hit.facet;
        child.hit_point = hit.point;
        child.dir = ray.dir;
        shade(child.prim, child, out);
    } else {
        assert(scene.background);
        shade(scene.background, child, out);
    }
}

}  // namespace

void follow_ray(ShadeRecord& child, Color& out) {
    Ray ray;
    prepare_child_ray(ray, child);
    HitRecord hit;
    const bool found = nearest_hit(ray, hit);
    shade_child(child, ray, hit, found, out);
}

int follow_rays(ShadeRecord* children, const RandState* states, int count, Color* out) {
    assert(count >= 1 && count <= kRayPacket);
    Ray rays[kRayPacket];
    HitRecord hits[kRayPacket];
    for (int i = 0; i < count; ++i) prepare_child_ray(rays[i], children[i]);
    const int found = packet_hits(rays, hits, count);
    for (int i = 0; i < count; ++i) {
        set_rand15_state(states[i]);
        shade_child(children[i], rays[i], hits[i], found >> i & 1, out[i]);
        if (rand15_state() != states[i]) return i + 1;
    }
    return count;
}

bool past_max_recurs(const ShadeRecord& rec) {
    if (rec.depth <= scene.max_recurs && rec.depth <= kMaxRecursDepth) return false;
    debug_log(2, "}__FUNCTION__: max recurs\n");
    return true;
}

void store_unit_normal(ShadeRecord& rec) {
    // Only a mesh's records stand for faces (MeshFaces is final: no virtual call); the hit
    // gave the face's facet normal.
    const Vec3 n = rec.face >= 0 ? static_cast<const MeshFaces*>(rec.prim)->face_normal(rec.hit_point, rec.face, rec.facet)
                                 : rec.prim->face_normal_at(rec.hit_point, rec.face);
    rec.normal = normalized(n);
}
