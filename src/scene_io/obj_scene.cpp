#include "scene_io/obj_scene.h"

#include <cstdio>
#include <cstring>

#include <algorithm>
#include <limits>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/printable.h"
#include "core/scene.h"
#include "geometry/leaf_record.h"
#include "geometry/light.h"
#include "geometry/mesh_shading.h"
#include "scene_io/texture_file.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"
#include "geometry/triangle_mesh.h"
#include "scene_io/obj_reader.h"
#include "shading/shader_registry.h"

int64_t max_model_triangles = std::numeric_limits<int32_t>::max();

namespace {

// The entry an index names, or null for -1 or any index outside the list.
template <typename T>
const T* entry(const std::vector<T*>& list, int32_t index) {
    // The upper bound matters for materials above all: a face may hold an index chosen before a
    // later mtllib line changed the list.
    return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[index] : nullptr;
}

void place_camera(const ModelData& model, Scene& s) {
    // The caller must have checked that the model has a camera; dereferencing an empty optional is
    // undefined.
    const ObjCamera& c = *model.camera;
    const Vec3* pos = entry(model.vertices, c.position);
    const Vec3* look_at = entry(model.vertices, c.look_at);
    const Vec3* up = entry(model.normals, c.up);
    if (!pos || !look_at || !up) return;  // reported when the record was read
    s.camera->pos = *pos;
    s.camera->lookat = *look_at;
    s.camera->up = *up;
    debug_log(4, "setting up camera\n");
}

// Where the model's vertex normals, colours and texture coordinates start in the shared
// arrays, and each of its materials' maps.
struct SharedStart {
    int32_t normals = 0;
    int32_t colours = -1;  // -1: the model gives no colours
    int32_t uvs = 0;
    std::vector<int32_t> diffuse_maps, ambient_maps;  // by material; -1 for none
};

// The map's image, decoded once for the scene; its use in mesh_shading.maps, or -1.
int32_t share_map(const TextureMap& map, const Material& material, const char* library) {
    if (map.path.empty()) return -1;
    char what[400];
    char name[sizeof material.name];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(std::strcspn(material.name, "\r\n")), material.name);
    std::snprintf(what, sizeof what, "of material %.150s in %.200s", printable(name).text, printable(library).text);
    const int32_t texture = load_texture(mesh_shading.textures, map.path.c_str(), what);
    if (texture < 0) return -1;
    mesh_shading.maps.push_back({texture, {map.scale[0], map.scale[1]}, {map.offset[0], map.offset[1]}});
    return static_cast<int32_t>(mesh_shading.maps.size() - 1);
}

// Copies the model's vertex normals, colours and texture coordinates into the shared
// arrays, and reads its materials' images.
SharedStart share_model_arrays(const ModelData& model) {
    SharedStart start;
    start.normals = static_cast<int32_t>(mesh_shading.normals.size());
    for (const Vec3* n : model.normals) mesh_shading.normals.push_back(*n);
    start.uvs = static_cast<int32_t>(mesh_shading.uvs.size());
    for (const TexCoord* t : model.tex_coords) mesh_shading.uvs.push_back({t->u, t->v});
    for (const Material* m : model.materials.items) {
        start.diffuse_maps.push_back(share_map(m->diffuse_map, *m, model.library));
        start.ambient_maps.push_back(share_map(m->ambient_map, *m, model.library));
    }
    if (!model.vertex_colours.empty()) {
        start.colours = static_cast<int32_t>(mesh_shading.colours.size());
        mesh_shading.colours.insert(mesh_shading.colours.end(), model.vertex_colours.begin(), model.vertex_colours.end());
        // The vertices after the last coloured one are white.
        mesh_shading.colours.resize(static_cast<size_t>(start.colours) + model.vertices.size(), Color{1, 1, 1});
    }
    return start;
}

// Into shading, the record of the triangle of the face's corners; false when the face
// gives neither normals at all three corners, nor vertex colours, nor texture coordinates
// at all three corners for a material with a map: the triangle needs no record.
bool face_shading(const ModelData& model, const ObjFace& face, const int (&corners)[3], const SharedStart& start,
                  FaceShading& shading) {
    shading = {};
    bool normals = true, uvs = true;
    for (int k = 0; k < 3; ++k) {
        normals = normals && entry(model.normals, face.normal[corners[k]]);
        uvs = uvs && entry(model.tex_coords, face.tex[corners[k]]);
    }
    for (int k = 0; k < 3 && normals; ++k) shading.normal[k] = start.normals + face.normal[corners[k]];
    if (start.colours >= 0)
        for (int k = 0; k < 3; ++k) shading.colour[k] = start.colours + face.vertex[corners[k]];
    if (uvs && entry(model.materials.items, face.material)) {
        shading.diffuse_map = start.diffuse_maps[static_cast<size_t>(face.material)];
        shading.ambient_map = start.ambient_maps[static_cast<size_t>(face.material)];
        if (shading.diffuse_map >= 0 || shading.ambient_map >= 0)
            for (int k = 0; k < 3; ++k) shading.uv[k] = start.uvs + face.tex[corners[k]];
    }
    return shading.has_normals() || shading.has_colours() || shading.has_uvs();
}

// Calls make (a, b, c, corners) for each triangle of the face, in order: one for a face of
// three corners, a fan around the first corner for a larger one. A triangle with a corner
// that names no vertex is skipped; make returns false to end the walk.
template <typename Make>
void for_each_triangle(const ModelData& model, const ObjFace& face, Make make) {
    for (int i = 1; i + 1 < face.corner_count; ++i) {
        const Vec3* a = entry(model.vertices, face.vertex[0]);
        const Vec3* b = entry(model.vertices, face.vertex[i]);
        const Vec3* c = entry(model.vertices, face.vertex[i + 1]);
        if (a && b && c && !make(*a, *b, *c, {0, i, i + 1})) return;
    }
}

// Models of more faces than this are made on all cores.
constexpr int64_t kParallelFaces = 4096;

// Where a face's triangles and their shading records go: counted first, then made, so that
// the faces can be made on all cores and still take the places, numbers and records that
// making them one after another gives.
struct FacePlace {
    int64_t triangle = 0;  // counts, then first places
    int64_t shaded = 0;
};

// The mesh's records: one for each of the model's materials, and one for faces whose
// material is none of them. Returns the index of a face's record.
int32_t make_records(const ModelData& model, TriangleMesh& mesh) {
    const std::vector<Material*>& materials = model.materials.items;
    for (size_t m = 0; m <= materials.size(); ++m) {
        mesh.records.push_back(std::make_unique<MeshFaces>(mesh));
        apply_material(*mesh.records.back(), m < materials.size() ? static_cast<int32_t>(m) : -1, materials);
    }
    return static_cast<int32_t>(materials.size());
}

// The model's triangles as a mesh after the scene's primitives and the shared face
// records, as far as max_model_triangles allows (the others counted in left_out): each
// face's record takes its place in the scene's list.
void add_faces(const ModelData& model, const SharedStart& start, int64_t& kept, int64_t& left_out) {
    const std::vector<ObjFace*>& faces = model.faces;
    const int64_t count = static_cast<int64_t>(faces.size());
    std::vector<FacePlace> places(faces.size());
    // Each loop writes only its own faces' entries and records.
#pragma omp parallel for schedule(static) if (count > kParallelFaces)
    for (int64_t f = 0; f < count; ++f) {
        FacePlace& place = places[static_cast<size_t>(f)];
        FaceShading shading;
        for_each_triangle(model, *faces[static_cast<size_t>(f)], [&](Vec3, Vec3, Vec3, const int (&corners)[3]) {
            ++place.triangle;
            place.shaded += face_shading(model, *faces[static_cast<size_t>(f)], corners, start, shading);
            return true;
        });
    }
    int64_t triangles = 0, shaded = 0;
    for (FacePlace& place : places) {
        const FacePlace counts = place;
        place = {triangles, shaded};
        triangles += counts.triangle;
        shaded += counts.shaded;
    }
    // The scene's list holds no more entries than the accelerator's leaf records can name.
    const int64_t room = int64_t{kMaxListed} + 1 - static_cast<int64_t>(scene.primitives.size());
    kept = std::clamp(std::min(max_model_triangles, room), int64_t{0}, triangles);
    left_out = triangles - kept;
    if (kept == 0) return;
    auto* mesh = new TriangleMesh();
    scene.meshes.push_back(mesh);
    const int32_t no_material = make_records(model, *mesh);
    mesh->vertices.resize(model.vertices.size());
#pragma omp parallel for schedule(static) if (count > kParallelFaces)
    for (size_t v = 0; v < model.vertices.size(); ++v) mesh->vertices[v] = *model.vertices[v];
    const size_t first_objnum = scene.primitives.size(), first_record = mesh_shading.faces.size();
    mesh->first_objnum = static_cast<int32_t>(first_objnum);
    mesh->corners.resize(3 * static_cast<size_t>(kept));
    if (shaded > 0) mesh->shading.resize(static_cast<size_t>(kept));
    scene.primitives.resize(first_objnum + static_cast<size_t>(kept));
    mesh_shading.faces.resize(first_record + static_cast<size_t>(shaded));
    int64_t records_kept = 0;  // the kept triangles come first, and so do their records
#pragma omp parallel for schedule(static) reduction(max : records_kept) if (count > kParallelFaces)
    for (int64_t f = 0; f < count; ++f) {
        const ObjFace& face = *faces[static_cast<size_t>(f)];
        const int32_t record = entry(model.materials.items, face.material) ? face.material : no_material;
        FacePlace place = places[static_cast<size_t>(f)];
        for_each_triangle(model, face, [&](Vec3, Vec3, Vec3, const int (&corners)[3]) {
            if (place.triangle >= kept) return false;
            const auto t = static_cast<size_t>(place.triangle);
            for (int k = 0; k < 3; ++k) mesh->corners[3 * t + static_cast<size_t>(k)] = face.vertex[corners[k]];
            FaceShading shading;
            if (face_shading(model, face, corners, start, shading)) {
                const size_t r = first_record + static_cast<size_t>(place.shaded);
                mesh->shading[t] = static_cast<int32_t>(r);
                mesh_shading.faces[r] = shading;
                records_kept = std::max(records_kept, ++place.shaded);
            } else if (!mesh->shading.empty()) {
                mesh->shading[t] = -1;
            }
            // As add_primitive numbers it.
            scene.primitives[first_objnum + t] = mesh->records[static_cast<size_t>(record)].get();
            ++place.triangle;
            return true;
        });
    }
    mesh_shading.faces.resize(first_record + static_cast<size_t>(records_kept));
}

// The length of the referenced normal is the sphere's radius.
void add_sphere(const ModelData& model, const ObjSphere& record) {
    const Vec3* centre = entry(model.vertices, record.centre);
    const Vec3* normal = entry(model.normals, record.normal_a);
    if (!centre || !normal) return;
    auto* sphere = new Sphere();
    add_primitive(sphere);
    apply_material(*sphere, record.material, model.materials.items);
    sphere->pos = *centre;
    sphere->up_vector = sphere->normal = *normal;
    // Must follow apply_material, which sets radius to 0.
    sphere->radius = length(*normal);
    sphere->update();
}

// add_light releases a light that no slot is left for; it warns about it.
void add_model_light(Scene& s, PrimitiveBase* light, const char* what) {
    // After a false return the light no longer exists, so nothing below may touch it.
    if (!add_light(s, light)) return;
    Vec3 p = light->pos, n = light->normal;
    debug_log(4, "Model[%i], type[%i] - %s\n \tpos: %f, %f, %f\n \tnormal: %f, %f, %f \tradius: %f\n", light->objnum,
              light->type, what, p.x, p.y, p.z, n.x, n.y, n.z, light->radius);
}

void add_disc_light(Scene& s, const ModelData& model, const ObjDiscLight& record) {
    const Vec3* pos = entry(model.vertices, record.vertex);
    const Vec3* normal = entry(model.normals, record.normal);
    if (!pos || !normal) return;
    PrimitiveBase* light = make_light(kDiscLight);
    apply_material(*light, record.material, model.materials.items);
    light->pos = *pos;
    light->normal = *normal;
    // Taken before normalize discards the length: a normal of (0, 0, 2) gives radius 2 and
    // direction (0, 0, 1).
    light->radius = length(*normal);
    normalize(light->normal);
    add_model_light(s, light, "added obj light disc");
}

void add_point_light(Scene& s, const ModelData& model, const ObjPointLight& record) {
    const Vec3* pos = entry(model.vertices, record.vertex);
    if (!pos) return;
    PrimitiveBase* light = make_light(kPointLight);
    apply_material(*light, record.material, model.materials.items);
    light->pos = *pos;
    add_model_light(s, light, "added obj light point");
}

}  // namespace

void apply_material(PrimitiveBase& object, int32_t index, const std::vector<Material*>& materials) {
    object.shader = shader_lookup("general");
    object.trans = object.reflect = object.refract = object.radius = 0;
    object.ambient = object.diffuse = object.specular = Color{127.5f, 127.5f, 127.5f};
    object.spec_alpha = 20;
    object.glossy = 0;
    // The defaults above stay whole when no material is found; otherwise all but the shader and
    // radius are replaced.
    const Material* m = entry(materials, index);
    if (!m) return;
    object.ambient = m->ka * 255.0f;
    object.diffuse = m->kd * 255.0f;
    object.specular = m->ks * 255.0f;
    // Higher sharpness means lower glossy: 0 gives 1, 60 gives 0.94, and above 1000 it turns
    // negative.
    object.glossy = 1 - m->sharpness * 0.001f;
    object.reflect = m->r;
    object.refract = m->ni;
    object.spec_alpha = m->ns;
    // d is opacity, so 1 gives trans 0 and 0.25 gives 0.75.
    object.trans = 1 - m->d;
}

int load_obj_scene(const char* path, Scene& s) {
    ModelData model;
    if (!load_model(path, model)) return 0;
    if (model.camera) place_camera(model, s);
    int64_t kept = 0, left_out = 0;
    add_faces(model, share_model_arrays(model), kept, left_out);
    if (left_out > 0)
        debug_log(5, "only the first %lld triangles of %s are kept (%lld left out)\n",
                  static_cast<long long>(kept), printable(path).text, static_cast<long long>(left_out));
    for (const ObjSphere* sphere : model.spheres) add_sphere(model, *sphere);
    for (const ObjDiscLight* light : model.disc_lights) add_disc_light(s, model, *light);
    for (const ObjPointLight* light : model.point_lights) add_point_light(s, model, *light);
    return 1;
}
