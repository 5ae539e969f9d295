#include "engines/tile_walk.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <vector>

#include "core/debug_log.h"
#include "core/ray.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh.h"
#include "shading/trace.h"

namespace {

// The primary rays of up to a packet of pixels and what they meet, traced together.
struct CornerHits {
    float x[kRayPacket], y[kRayPacket];
    Ray rays[kRayPacket];
    HitRecord hits[kRayPacket];
    bool found[kRayPacket];

    CornerHits(const int* px, const int* py, int count) {
        assert(count <= kRayPacket);
        for (int i = 0; i < count; ++i) {
            x[i] = static_cast<float>(px[i]);
            y[i] = static_cast<float>(py[i]);
        }
        find_primary_hits(x, y, count, rays, hits, found);
    }
};

struct Tile {
    int64_t x, y, s;
};

// Corners to trace, gathered a packet at a time: the corners of neighbouring tiles, which
// lie close together, go through the tree together. One per thread.
class CornerBatch {
public:
    explicit CornerBatch(const TileRules& rules) : rules_(rules) {}
    ~CornerBatch() { flush(); }
    CornerBatch(const CornerBatch&) = delete;
    CornerBatch& operator=(const CornerBatch&) = delete;

    void add(int64_t x, int64_t y) {
        xs_[n_] = static_cast<int>(x);
        ys_[n_] = static_cast<int>(y);
        if (++n_ == kRayPacket) flush();
    }
    void flush() {
        if (n_ > 0) rules_.trace(xs_, ys_, n_, rules_.stream);
        n_ = 0;
    }

private:
    const TileRules& rules_;
    int xs_[kRayPacket], ys_[kRayPacket];
    int n_ = 0;
};

// The quarters one thread lists, handed to the shared list a batch at a time: one atomic
// step per batch rather than per tile.
class QuarterBatch {
public:
    QuarterBatch(Tile* list, std::atomic<size_t>& size) : list_(list), size_(size) {}
    ~QuarterBatch() { flush(); }
    QuarterBatch(const QuarterBatch&) = delete;
    QuarterBatch& operator=(const QuarterBatch&) = delete;

    void add(const Tile& t) {
        tiles_[n_] = t;
        if (++n_ == kSize) flush();
    }
    void flush() {
        if (n_ > 0) std::copy(tiles_, tiles_ + n_, list_ + size_.fetch_add(n_, std::memory_order_relaxed));
        n_ = 0;
    }

private:
    static constexpr int kSize = 64;
    Tile* list_;
    std::atomic<size_t>& size_;
    Tile tiles_[kSize];
    int n_ = 0;
};

// The walk's lists and stamps, kept from frame to frame: once the largest frame has been
// walked, no frame allocates. One walk at a time.
struct WalkStore {
    std::vector<Tile> level, next;
    std::vector<uint8_t> final;  // per tile of the level being walked
    // Per pixel, at a tile's top-left corner: the generation (one tile size of one walk) in
    // which that tile was listed, and 2 x generation + 1 if it was final there, + 0 if split.
    std::vector<uint32_t> listed, decided;
    uint32_t generation = 0;
};
WalkStore store;

template <typename T>
T* at_least(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

uint32_t pixel_number(int x, int y) { return static_cast<uint32_t>(y) * static_cast<uint32_t>(scene.width) + x; }

void log_entering(int64_t x, int64_t y, int64_t s) {
    debug_log(1, "Entering sub sampler: %i, %i, %i\n", static_cast<int>(x), static_cast<int>(y), static_cast<int>(s));
}

// One tile size of a walk. Its tiles are decided in one pass and split in the next, and
// in each pass every pixel is written by one tile at most and read only where no tile of
// the pass writes it, so the tiles of a pass may run in any order on any threads.
struct Generation {
    const FrameArea& f;
    const TileRules& rules;
    uint32_t g;

    size_t at(int64_t x, int64_t y) const {
        assert(in_area(f, x, y));
        return static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x);
    }
    bool listed(int64_t x, int64_t y) const { return in_area(f, x, y) && store.listed[at(x, y)] == g; }
    bool final_tile(int64_t x, int64_t y) const { return in_area(f, x, y) && store.decided[at(x, y)] == 2 * g + 1; }
    bool split_tile(int64_t x, int64_t y) const { return in_area(f, x, y) && store.decided[at(x, y)] == 2 * g; }
    // A tile's stamps sit at its top-left corner; one outside the frame has none, as it
    // is never final and no tile asks for it.
    void stamp(std::vector<uint32_t>& stamps, const Tile& t, uint32_t value) const {
        if (in_area(f, t.x, t.y)) stamps[at(t.x, t.y)] = value;
    }
    void list(const Tile& t) const { stamp(store.listed, t, g); }

    void fill_line(int64_t x, int64_t y, int dx, int dy, int64_t s) const {
        rules.fill_line(static_cast<int>(x), static_cast<int>(y), dx, dy, static_cast<int>(s));
    }

    // Whether tile t is final; a final tile is filled.
    bool decide(const Tile& t) const {
        const bool final = tile_inside_frame(f, t.x, t.y, t.s) &&
                           rules.is_final(static_cast<int>(t.x), static_cast<int>(t.y), static_cast<int>(t.s));
        stamp(store.decided, t, 2 * g + (final ? 1 : 0));
        if (final && rules.fill) fill(t);
        return final;
    }

    // Its right column and bottom row are filled too where no tile of this size lies
    // beyond them: nobody else would fill them, and tiles split later would trace them.
    void fill(const Tile& t) const {
        rules.fill(static_cast<int>(t.x), static_cast<int>(t.y), static_cast<int>(t.s));
        if (!rules.fill_line) return;
        if (!listed(t.x + t.s, t.y)) fill_line(t.x + t.s, t.y, 0, 1, t.s);
        if (!listed(t.x, t.y + t.s)) fill_line(t.x, t.y + t.s, 1, 0, t.s);
    }

    // Whether the split tile t traces the corner (x, y) of its quarters. A corner on the
    // edge it shares with a tile of its size that is split as well is traced by the tile
    // to the right of or below that edge; one that a fill reached is taken as it is.
    bool traces(const Tile& t, int64_t x, int64_t y) const {
        if (!in_area(f, x, y)) return false;
        if (x == t.x + t.s && split_tile(t.x + t.s, t.y)) return false;
        if (y == t.y + t.s && split_tile(t.x, t.y + t.s)) return false;
        return !reached(static_cast<int>(x), static_cast<int>(y));
    }

    // Splits tile t: takes its left column and top row from a final tile beside or above
    // it, as that tile's fill would make them; adds the corners of its quarters that it
    // owns and nothing has reached to the batch; lists the quarters of size 2 or more that
    // touch the frame, in generation next_g.
    void split(const Tile& t, uint32_t next_g, CornerBatch& batch, QuarterBatch& next) const {
        if (rules.fill_line) {
            if (final_tile(t.x - t.s, t.y)) fill_line(t.x, t.y, 0, 1, t.s);
            if (final_tile(t.x, t.y - t.s)) fill_line(t.x, t.y, 1, 0, t.s);
        }
        const int64_t h = t.s / 2;
        for (const int64_t y : {t.y, t.y + h, t.y + 2 * h})
            for (const int64_t x : {t.x, t.x + h, t.x + 2 * h})
                if (traces(t, x, y)) batch.add(x, y);
        for (const Tile& q : {Tile{t.x, t.y, h}, Tile{t.x + h, t.y, h}, Tile{t.x, t.y + h, h}, Tile{t.x + h, t.y + h, h}}) {
            if (!tile_touches_frame(f, q.x, q.y, q.s)) continue;
            log_entering(q.x, q.y, q.s);
            if (h < 2) continue;
            next.add(q);
            stamp(store.listed, q, next_g);
        }
        debug_log(1, "Exiting sub sampler\n");
    }
};

// Starts a walk over a frame: its first generation.
uint32_t start_walk(const FrameArea& f) {
    const size_t pixels = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    at_least(store.listed, pixels);
    at_least(store.decided, pixels);
    // Stamps of 2 x generation + 1 must not wrap; stale ones must never match.
    if (store.generation >= (1u << 30)) {
        std::fill(store.listed.begin(), store.listed.end(), 0);
        std::fill(store.decided.begin(), store.decided.end(), 0);
        store.generation = 0;
    }
    return ++store.generation;
}

// Decides and splits the count tiles of store.level, listed in generation g, size by
// size. Every tile listed has size 2 or more and its corners in the frame traced or
// filled.
void walk(const FrameArea& f, size_t count, const TileRules& rules, uint32_t g, bool parallel) {
    while (count > 0) {
        const Generation gen{f, rules, g};
        const uint32_t next_g = ++store.generation;
        // A tile has four quarters.
        Tile* next = at_least(store.next, 4 * count);
        uint8_t* final = at_least(store.final, count);
        const Tile* level = store.level.data();
        std::atomic<size_t> next_size{0};
#pragma omp parallel if (parallel)
        {
#pragma omp for schedule(guided, 1)
            for (size_t k = 0; k < count; ++k) final[k] = gen.decide(level[k]);
            // Every corner of the pass is traced, and every quarter listed, before the
            // region ends.
            CornerBatch batch(rules);
            QuarterBatch quarters(next, next_size);
#pragma omp for schedule(guided, 1) nowait
            for (size_t k = 0; k < count; ++k)
                if (!final[k]) gen.split(level[k], next_g, batch, quarters);
        }
        count = next_size.load();
        g = next_g;
        std::swap(store.level, store.next);
    }
}

}  // namespace

void trace_corners(const int* x, const int* y, int count, EngineStream stream) {
    CornerHits corners(x, y, count);
    ShadeRecord rec;
    for (int i = 0; i < count; ++i) {
        reach(x[i], y[i]);
        seed_engine_stream(stream, pixel_number(x[i], y[i]));
        Color colour;
        shade_sample(corners.x[i], corners.y[i], corners.rays[i], corners.hits[i], corners.found[i], rec, colour);
        scene.pixel_records.store(slot_at(scene, x[i], y[i]), rec);
        put_pixel(x[i], y[i], colour);
    }
}

void record_corners(const int* x, const int* y, int count, EngineStream) {
    CornerHits corners(x, y, count);
    ShadeRecord rec;
    for (int i = 0; i < count; ++i) {
        reach(x[i], y[i]);
        primary_record(corners.x[i], corners.y[i], corners.rays[i], corners.hits[i], corners.found[i], rec);
        scene.pixel_records.store(slot_at(scene, x[i], y[i]), rec);
    }
}

void refine_grid(const FrameArea& f, int64_t a, const TileRules& rules) {
    assert(a >= 1);
    if (f.width == 0) return;
    // Tiles start at 0, a, 2a, ... while inside the frame, so the grid covers all of it.
    const int64_t nx = (f.width + a - 1) / a, ny = (f.height + a - 1) / a;
    const bool parallel = worth_threads(int64_t{f.width} * f.height);
    const uint32_t g = start_walk(f);
    const Generation gen{f, rules, g};
    // Tiles of one pixel are done once their corners are traced.
    const size_t tiles = a >= 2 ? static_cast<size_t>(nx * ny) : 0;
    Tile* level = at_least(store.level, tiles);
    // The grid's corners, all different: a row of them at a time, in packets.
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (int64_t j = 0; j < ny; ++j) {
        CornerBatch batch(rules);
        for (int64_t i = 0; i < nx; ++i) {
            const int64_t x = i * a, y = j * a;
            debug_log(1, "Sub-sample @  %i %i\n", static_cast<int>(x), static_cast<int>(y));
            log_entering(x, y, a);
            if (tiles > 0) {
                level[j * nx + i] = {x, y, a};
                gen.list(level[j * nx + i]);
            }
            batch.add(x, y);
        }
    }
    walk(f, tiles, rules, g, parallel);
}

bool grid_leaves_gaps(int64_t a) {
    for (; a >= 3; a /= 2)
        if (a % 2 == 1) return true;
    return false;
}

void refine_tile(const FrameArea& f, int64_t x, int64_t y, int64_t s, const TileRules& rules) {
    assert(s >= 1);
    if (!tile_touches_frame(f, x, y, s)) return;
    log_entering(x, y, s);
    {
        CornerBatch batch(rules);
        for (const int64_t cy : {y, y + s})
            for (const int64_t cx : {x, x + s})
                if (in_area(f, cx, cy) && !reached(static_cast<int>(cx), static_cast<int>(cy)))
                    batch.add(cx, cy);
    }
    if (s < 2) return;
    const uint32_t g = start_walk(f);
    *at_least(store.level, 1) = {x, y, s};
    Generation{f, rules, g}.list(store.level[0]);
    walk(f, 1, rules, g, false);
}
