#include <gtest/gtest.h>

#include <cfloat>

#include "core/pixel_records.h"
#include "geometry/sphere.h"

namespace {

void expect_same(const ShadeRecord& got, const ShadeRecord& want, size_t slot) {
    SCOPED_TRACE(testing::Message() << "slot " << slot);
    EXPECT_EQ(got.prim, want.prim);
    EXPECT_EQ(got.screen, want.screen);
    EXPECT_EQ(got.tag, want.tag);
    EXPECT_EQ(got.light_index, want.light_index);
    EXPECT_EQ(got.origin, want.origin);
    EXPECT_EQ(got.hit_point, want.hit_point);
    EXPECT_EQ(got.dir, want.dir);
    EXPECT_EQ(got.normal, want.normal);
    EXPECT_EQ(got.depth, want.depth);
    EXPECT_EQ(got.face, want.face);
}

// Primary records stored in the planes come back whole, each in its own slot; slots
// nothing was stored in read as the default record.
TEST(PixelRecords, GiveTheStoredRecordsBack) {
    constexpr int kWidth = 3;
    Sphere ball, sky;
    ShadeRecord hit, face, miss, lit;
    hit.prim = &ball;
    hit.tag = 12;
    hit.hit_point = {1.5f, -2.25f, FLT_MAX};
    hit.dir = {0, 0.6f, 0.8f};
    hit.normal = {FLT_MIN, -0.0f, 1e-30f};
    face = hit;
    face.face = (1 << 30) - 1;
    face.tag = 0x7fffffff;
    miss.prim = &sky;
    miss.tag = -2;
    miss.dir = {-1, 0, 0};
    lit = hit;
    lit.light_index = 29;
    lit.tag = UNTRACED;
    lit.depth = 1;  // the checker shader raises its record's depth
    miss.depth = -1;
    const ShadeRecord* stored[] = {&hit, nullptr, &face, &miss, nullptr, &lit};

    PixelRecords planes;
    planes.assign(6);
    for (size_t slot = 0; slot < 6; ++slot)
        if (stored[slot]) planes.store(slot, *stored[slot]);
    for (size_t slot = 0; slot < 6; ++slot) {
        ShadeRecord want = stored[slot] ? *stored[slot] : ShadeRecord{};
        want.screen = {float(slot % kWidth), float(slot / kWidth), 0};
        ShadeRecord got;
        got.depth = 5;  // every field is set, whatever the record held
        got.origin = {1, 1, 1};
        planes.load(slot, int(slot % kWidth), int(slot / kWidth), got);
        expect_same(got, want, slot);
    }
    planes.release();
    EXPECT_EQ(planes.size(), 0u);
    EXPECT_EQ(planes.rest.capacity() + planes.dirs.capacity(), 0u);
}

}  // namespace
