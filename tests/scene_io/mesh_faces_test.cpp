#include "geometry/triangle_mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/camera.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "frontend/commands.h"
#include "engines/render_engine.h"
#include "frontend/object_list.h"
#include "geometry/triangle.h"
#include "post/post_shader.h"
#include "scene_io_fixture.h"

namespace {

// A model's faces share records, and act as the separate triangles the reader once made:
// every command on a face gives the frame, the tags and the list that separate triangles
// give. The model: a quad of two materials and two more triangles, seen through its
// camera record, lit by a point light.
class MeshFaces : public SceneFiles {
protected:
    struct Result {
        std::vector<uint8_t> frame;
        std::vector<int32_t> tags;
        std::string list;
    };

    Result run(const std::vector<std::string>& commands, bool separate) {
        reset_scene();  // the post chain too
        const std::string model = write("m.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\nNs 5\n");
        const std::string path = write(
            "m.obj", "mtllib m.mtl\nv -2 -2 0\nv 0 -2 0\nv 0 0 0\nv -2 0 0\nv 2 -2 0\nv 2 2 0\nv 0 2 0\n"
                     "v 0 0 4\nv 1 0 4\nv 0 1 4\nv -1 -1 6\nusemtl red\nf 1 2 3 4\nusemtl blue\nf 2 5 6\n"
                     "usemtl none\nf 3 6 7\nf 3 6 7\nvn 0 1 0\nc 8 3 1\nlp 11\n");
        load_scene(path.c_str());
        scene.width = scene.height = 48;
        allocate_buffers();
        camera_update(*scene.camera);
        if (separate) {
            // The faces as records of their own, as the reader made them before.
            for (size_t i = 0; i < scene.primitives.size(); ++i) {
                PrimitiveBase*& p = scene.primitives[i];
                if (const int32_t face = p->face_at(i); face >= 0)
                    p = static_cast<const ::MeshFaces*>(p)->make_triangle(face);
            }
            rebuild_accelerator();
        }
        for (std::string c : commands) run_command(c.data());
        // The engine and the filters without the frame clock, which moves the lights.
        current_engine->render(scene);
        run_post_chain();
        Result r{scene.frame_image, {}, {}};
        r.tags = scene.pixel_records.tags;
        list_objects(scene, [](const char* line) { listed += line; });
        r.list = std::exchange(listed, "");
        return r;
    }
    static inline std::string listed;
};

TEST_F(MeshFaces, CommandsActOnTheFacesTheyNameAsOnSeparateTriangles) {
    const struct {
        std::vector<std::string> commands;
        std::vector<size_t> own;  // the faces that then have records of their own
    } cases[] = {
        {{}, {}},
        {{"set_Primitive 1 shader reflection"}, {1}},
        {{"set_Primitive 3 shader checker", "set_Primitive 2 shader refraction"}, {2, 3}},
        // Refused: a key that means nothing for a triangle, no such shader, no such key.
        {{"set_Primitive 0 pos 1 1 1", "set_Primitive 2 shader nothing", "set_Primitive 0 bogus 1"}, {}},
        {{"add_post hilight 2"}, {}},
        {{"set_all_shaders checker", "set_Primitive 4 shader general"}, {4}},
    };
    for (const auto& [commands, own] : cases) {
        SCOPED_TRACE(commands.empty() ? "none" : commands[0]);
        const Result faces = run(commands, false);
        for (size_t i = 0; i < scene.primitives.size(); ++i) {
            const bool alone = std::find(own.begin(), own.end(), i) != own.end();
            EXPECT_EQ(scene.primitives[i]->face_at(i) < 0, alone) << i;
        }
        const Result separate = run(commands, true);
        EXPECT_EQ(faces.frame, separate.frame);
        EXPECT_EQ(faces.tags, separate.tags);
        EXPECT_EQ(faces.list, separate.list);
        // Every face is seen, tagged with its own number; of the two equal ones the first.
        for (int32_t face = 0; face < 3; ++face)
            EXPECT_NE(std::find(faces.tags.begin(), faces.tags.end(), face), faces.tags.end()) << face;
    }
}

}  // namespace
