#pragma once
// A model's triangles without a record each: shared vertices, and a face's three corners
// and shading record in arrays. The faces of one material share one record
// (MeshFaces), which the scene's list holds in each of their places (so the list says
// which material a face has), so that every face keeps its object number, and hit and
// shade records name the face beside the record.
#include <xmmintrin.h>

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/primitive.h"

class MeshFaces;
class Triangle;

struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<int32_t> corners;   // three a face, into vertices, in the face's order
    std::vector<int32_t> shading;   // by face: its record in mesh_shading.faces or -1; empty for none
    std::vector<std::unique_ptr<MeshFaces>> records;
    int32_t first_objnum = 0;  // face f is object first_objnum + f

    int32_t face_count() const { return static_cast<int32_t>(corners.size() / 3); }
    void face_corners(int32_t face, Vec3 (&v)[3]) const {
        const int32_t* c = &corners[3 * static_cast<size_t>(face)];
        v[0] = vertices[static_cast<size_t>(c[0])];
        v[1] = vertices[static_cast<size_t>(c[1])];
        v[2] = vertices[static_cast<size_t>(c[2])];
    }
    int32_t face_shading(int32_t face) const {
        return shading.empty() ? -1 : shading[static_cast<size_t>(face)];
    }
};

// The record of a mesh's faces of one material: the material's fields, and the faces'
// operations (the Triangle's, from the mesh's arrays). A face changed alone gets a
// Triangle of its own (make_triangle) in its place in the list.
class MeshFaces final : public PrimitiveBase {
public:
    explicit MeshFaces(const TriangleMesh& faces_of) : PrimitiveBase(kTriangle), mesh(&faces_of) {}

    int32_t face_at(size_t list_index) const override;
    // The record is no one face: its faces' normals come from face_normal_at.
    Vec3 normal_at(Vec3) const override {
        assert(false && "a mesh's record answers face_normal_at");
        return {};
    }
    int32_t face_objnum(int32_t face) const override { return mesh->first_objnum + face; }
    bool triangle_corners(int32_t face, Vec3 (&corners)[3]) const override;
    Vec3 face_normal_at(Vec3 p, int32_t face) const override { return face_normal(p, face, {}); }
    // face_normal_at with the face's facet normal given, as a hit gives it (the mesh keeps
    // none); zero for one not known, which is made from the corners.
    Vec3 face_normal(Vec3 p, int32_t face, Vec3 facet) const;
    void surface_colours(Vec3 p, int32_t face, Color& ambient_colour, Color& diffuse_colour) const override;
    // The face hit.face names (hit_again asks for it).
    bool intersect(const Ray& ray, HitRecord& hit) const override;

    // Starts fetching what shading the face reads beyond its hit: where the mesh has
    // shading records, its record's number and its corners.
    [[gnu::always_inline]] void prefetch_face(int32_t face) const {
        const auto f = static_cast<size_t>(face);
        if (mesh->shading.empty()) return;
        _mm_prefetch(reinterpret_cast<const char*>(&mesh->shading[f]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(&mesh->corners[3 * f]), _MM_HINT_T0);
    }

    // The face as the OBJ reader once made it: this record's fields, its own corners,
    // object number and shading record.
    Triangle* make_triangle(int32_t face) const;

private:
    const TriangleMesh* mesh;
};
