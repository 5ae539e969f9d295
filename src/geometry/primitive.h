#pragma once
// The common record of every scene object: kinds, lights, the background and the accelerator.
#include <cstdint>

#include "core/ray.h"
#include "core/shade_record.h"
#include "core/vec3.h"

class PrimitiveBase;

struct HitRecord {
    const PrimitiveBase* prim = nullptr;
    float t = kEmptyBoxLimit;  // distance along the ray's unit direction
    Vec3 point;
};

// Type codes of the `type` field.
enum PrimitiveType : int32_t {
    kBackground = 0,
    kSphere = 1,
    kPlane = 2,
    kDisc = 3,
    kPointLight = 4,
    kCamera = 5,  // a scene-language block, never an object
    kCylinder = 6,
    kRectangle = 8,
    kTriangle = 9,
    kSphereLight = 10,
    kSpotLight = 11,
    kInfiniteLight = 12,
    kLineSegment = 13,
    kDiscLight = 14,
};

class PrimitiveBase {
public:
    explicit PrimitiveBase(int32_t type_code = 0) : type(type_code) {}
    virtual ~PrimitiveBase() = default;

    // Surface normal at a point on the object; not necessarily unit length.
    // (The operation is normal_at because the record also has a field named normal.)
    virtual Vec3 normal_at(Vec3 p) const;
    // Lowers hit.t and returns true when hit nearer than hit.t; never sets prim or point.
    virtual bool intersect(const Ray& ray, HitRecord& hit) const;
    // Representative point: the sort key of the accelerator build.
    virtual Vec3 center() const;
    // Recomputes derived fields and the bounding box after the fields were set.
    virtual void update();
    // The ambient and diffuse colours lighting takes at point p of the surface: the
    // record's own, unless the surface varies (a model's vertex colours).
    virtual void surface_colours(Vec3 p, Color& ambient_colour, Color& diffuse_colour) const;

    // True for kinds without a finite box that rays can still hit (planes, cylinders,
    // line segments): the accelerator tests these outside its tree.
    virtual bool unbounded() const { return false; }

    char name[17] = {};  // at most 16 characters, always terminated
    bool no_shadow = false;
    int32_t type;
    int32_t objnum = -1;
    Vec3 pos;
    Vec3 side;
    Color ambient;
    Color specular;
    Color diffuse;
    Vec3 up_vector;
    Vec3 normal;  // surface normal, axis, direction or aim point, by kind
    float spec_alpha = 0;
    float radius = 0;
    float trans = 0;
    float glossy = 0;
    float refract = 0;
    float reflect = 0;
    Vec3 bounds_min{kEmptyBoxLimit, kEmptyBoxLimit, kEmptyBoxLimit};
    Vec3 bounds_max{-kEmptyBoxLimit, -kEmptyBoxLimit, -kEmptyBoxLimit};
    ShaderFn shader = nullptr;
};

// The word scene files name the kind with (obj_type), e.g. "sphere"; nullptr for a type
// code no object kind has.
const char* kind_word(int32_t type);

// objnum := index in the scene's primitives, then append.
void add_primitive(PrimitiveBase* object);
