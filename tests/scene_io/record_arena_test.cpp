#include "scene_io/record_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "scene_io/obj_reader.h"

namespace {

// Records of mixed sizes across many chunks: each starts zeroed, aligned, and keeps
// its values while the others are made.
TEST(RecordArena, RecordsStayApartAcrossChunks) {
    RecordArena arena;
    std::vector<ObjFace*> faces;
    std::vector<TexCoord*> coords;
    for (int i = 0; i < 50000; ++i) {
        ObjFace* f = arena.make<ObjFace>();
        ASSERT_EQ(reinterpret_cast<uintptr_t>(f) % alignof(ObjFace), 0u);
        EXPECT_EQ(f->corner_count, 0);
        EXPECT_EQ(f->material, -1);
        EXPECT_EQ(f->vertex[kMaxCorners - 1], 0);
        for (int32_t& v : f->vertex) v = i;
        f->corner_count = i;
        faces.push_back(f);
        coords.push_back(arena.make<TexCoord>(static_cast<float>(i), -1.0f));
    }
    for (int i = 0; i < 50000; ++i) {
        ASSERT_EQ(faces[i]->vertex[0], i);
        ASSERT_EQ(faces[i]->vertex[kMaxCorners - 1], i);
        ASSERT_EQ(faces[i]->corner_count, i);
        ASSERT_EQ(coords[i]->u, static_cast<float>(i));
        ASSERT_EQ(coords[i]->v, -1.0f);
    }

    // The records move with the arena; the one left behind starts afresh.
    RecordArena taken = std::move(arena);
    EXPECT_EQ(faces.back()->corner_count, 49999);
    EXPECT_EQ(arena.make<Vec3>(1.0f, 2.0f, 3.0f)->z, 3.0f);
    taken.release();
    EXPECT_EQ(taken.make<ObjCamera>()->up, -1);
}

}  // namespace
