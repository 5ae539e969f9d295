/*
 * Sizes and frees the five planes together, so that one slot index fits them all.
 */
#include "core/pixel_records.h"

void PixelRecords::assign(size_t slots) {
    release();
    const ShadeRecord zero;
    tags.assign(slots, zero.tag);
    hit_points.assign(slots, zero.hit_point);
    normals.assign(slots, zero.normal);
    dirs.assign(slots, zero.dir);
    rest.assign(slots, PixelRest{zero.prim, zero.face, static_cast<int16_t>(zero.light_index),
                                 static_cast<int16_t>(zero.depth)});
}

void PixelRecords::release() {
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<int32_t>().swap(tags);
    std::vector<Vec3>().swap(hit_points);
    std::vector<Vec3>().swap(normals);
    std::vector<Vec3>().swap(dirs);
    std::vector<PixelRest>().swap(rest);
}
