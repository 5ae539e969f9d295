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
    std::vector<ObjQuadLight*> quads;
    std::vector<TexCoord*> coords;
    std::vector<int32_t*> arrays;
    for (int i = 0; i < 50000; ++i) {
        ObjQuadLight* q = arena.make<ObjQuadLight>();
        ASSERT_EQ(reinterpret_cast<uintptr_t>(q) % alignof(ObjQuadLight), 0u);
        EXPECT_EQ(q->material, -1);
        EXPECT_EQ(q->vertex[kMaxCorners - 1], 0);
        for (int32_t& v : q->vertex) v = i;
        quads.push_back(q);
        coords.push_back(arena.make<TexCoord>(static_cast<float>(i), -1.0f));
        // Arrays of any length, some longer than a chunk.
        const size_t n = i % 1000 == 999 ? 300000 : i % 7 + 1;
        int32_t* a = arena.make_array<int32_t>(n);
        ASSERT_EQ(a[0], 0);
        ASSERT_EQ(a[n - 1], 0);
        a[0] = a[n - 1] = i;
        arrays.push_back(a);
    }
    for (int i = 0; i < 50000; ++i) {
        ASSERT_EQ(quads[i]->vertex[0], i);
        ASSERT_EQ(quads[i]->vertex[kMaxCorners - 1], i);
        ASSERT_EQ(coords[i]->u, static_cast<float>(i));
        ASSERT_EQ(coords[i]->v, -1.0f);
        ASSERT_EQ(arrays[i][0], i);
        ASSERT_EQ(arrays[i][i % 1000 == 999 ? 299999 : i % 7], i);
    }

    // The records move with the arena; the one left behind starts afresh.
    RecordArena taken = std::move(arena);
    EXPECT_EQ(quads.back()->vertex[0], 49999);
    EXPECT_EQ(arena.make<Vec3>(1.0f, 2.0f, 3.0f)->z, 3.0f);
    taken.release();
    EXPECT_EQ(taken.make<ObjCamera>()->up, -1);
}

}  // namespace
