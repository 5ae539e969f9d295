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
    int32_t face = -1;  // the face of a mesh's faces that prim stands for, else -1
    Vec3 facet;         // that face's facet normal, as its leaf record makes it; else zero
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
    // The ambient and diffuse colours lighting takes at point p of the surface (of the
    // face, for a record that stands for a mesh's faces): the record's own, unless the
    // surface varies (a model's vertex colours, texture maps).
    virtual void surface_colours(Vec3 p, int32_t face, Color& ambient_colour, Color& diffuse_colour) const;

    // A record may stand for many faces of a model's mesh (MeshFaces): hit records and
    // shade records then name the face beside it. For a record that is one
    // object, the face is -1 and these are its own operations.
    //
    // The face that the scene list's entry at list_index is, or -1: the entry is then an
    // object of its own, which the list owns.
    virtual int32_t face_at(size_t list_index) const {
        (void)list_index;
        return -1;
    }
    // The face's number as an object, as objnum is the record's.
    virtual int32_t face_objnum(int32_t face) const {
        (void)face;
        return objnum;
    }
    virtual Vec3 face_normal_at(Vec3 p, int32_t face) const {
        (void)face;
        return normal_at(p);
    }
    // The face's corners (of a triangle itself with face -1); false for other kinds.
    virtual bool triangle_corners(int32_t face, Vec3 (&corners)[3]) const {
        (void)face, (void)corners;
        return false;
    }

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

// Deletes the objects of the scene's list before first, and the meshes whose faces those
// are, and moves the rest to the front, numbered from 0 again.
void release_primitives_before(size_t first);
