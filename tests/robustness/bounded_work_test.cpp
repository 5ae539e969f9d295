// Settings and files that used to make the work unbounded: recursion between mirrors
// that overflowed the stack, and scene files that load themselves on many lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/camera.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "geometry/plane.h"
#include "shading/material_shaders.h"
#include "shading/trace.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

class BoundedWork : public ::testing::Test {
protected:
    void SetUp() override { reset_scene(); }
    void TearDown() override { reset_scene(); }
};

int32_t deepest = 0;

// The default shader, noting how deep the records it receives are.
void deepest_general(ShadeRecord& rec, Color& out) {
    deepest = std::max(deepest, rec.depth);
    general(rec, out);
}

void add_mirror(Vec3 pos, Vec3 normal) {
    auto* p = new Plane();
    p->pos = pos;
    p->normal = normal;
    p->reflect = 0.5f;
    p->diffuse = {100, 100, 100};
    p->shader = deepest_general;
    p->update();
    add_primitive(p);
}

TEST_F(BoundedWork, MirrorsFacingEachOtherStopAtTheDepthCapWhateverMaxRecurs) {
    add_mirror({0, 0, 10}, {0, 0, -1});
    add_mirror({0, 0, -10}, {0, 0, 1});
    scene.camera->pos = {0, 0, 0};
    scene.camera->lookat = {0, 0.01f, 1};
    scene.camera->up = {0, 1, 0};
    scene.width = scene.height = 4;
    finish_scene();
    for (int32_t max_recurs : {3, 1000000}) {
        scene.max_recurs = max_recurs;
        deepest = 0;
        trace_pixel(1, 1);  // overflowed the stack with max_recurs 1000000
        // The record one level deeper than allowed arrives and returns at once.
        EXPECT_EQ(deepest, std::min(max_recurs, kMaxRecursDepth) + 1) << max_recurs;
    }
}

TEST_F(BoundedWork, ASceneThatLoadsItselfOnEveryLineEnds) {
    const fs::path dir = fs::temp_directory_path() / ("orvex_bounded_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "self.orx").string();
    std::string text = "obj_start\nobj_type sphere\nradius 1\n";
    for (int i = 0; i < 200; ++i) text += "parse load " + path + "\n";  // 200^4 loads before
    std::ofstream(path) << text << "obj_end\n";

    LogCapture capture;
    debug_level = 5;
    EXPECT_TRUE(load_scene(path.c_str()));
    // The outermost load and the 16 nested loads it may start made one sphere each.
    EXPECT_EQ(scene.primitives.size(), 17u);
    EXPECT_NE(capture.status().find("nested loads already"), std::string::npos);
    EXPECT_EQ(scene.buffer_width * scene.buffer_height, scene.width * scene.height);
    fs::remove_all(dir);
}

}  // namespace
