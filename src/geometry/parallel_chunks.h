#pragma once
// Passes over record ranges cut into chunks that run as parallel tasks. Each chunk's
// result is combined with the others in chunk order, so the outcome is that of one pass
// over the whole range, whatever the thread count.
#include <algorithm>
#include <cstdint>
#include <vector>

// Records per chunk of a pass that runs on more than one thread.
inline constexpr uint32_t kChunk = 8192;

// Records [start, end) cut into count chunks of size records (the last one shorter).
struct Chunks {
    uint32_t start, end, size, count;
    uint32_t from(uint32_t c) const { return start + c * size; }
    uint32_t to(uint32_t c) const { return std::min(end, start + (c + 1) * size); }
};

// One chunk when the pass runs on one thread: it could not use more.
inline Chunks cut_into_chunks(uint32_t start, uint32_t end, bool shared) {
    const uint32_t size = shared ? kChunk : std::max(1u, end - start);
    return {start, end, size, (end - start + size - 1) / size};
}

// Results per chunk (or per chunk and axis): on the stack for the one chunk of a small
// range, on the heap only for the few large ones.
template <typename T>
class ChunkSlots {
public:
    ChunkSlots(uint32_t count, T value) : heap(count > kInline ? count : 0, value) {
        if (count <= kInline) std::fill(local, local + count, value);
    }
    T& operator[](uint32_t i) { return heap.empty() ? local[i] : heap[i]; }

private:
    static constexpr uint32_t kInline = 2;
    T local[kInline];
    std::vector<T> heap;
};

// body(q) for q in [0, count): as parallel tasks of the enclosing parallel region, or
// straight here in order (small ranges, the vast majority, pay no task overhead).
template <typename Body>
void run_tasks(uint32_t count, bool parallel, Body body) {
    if (!parallel) {
        for (uint32_t q = 0; q < count; ++q) body(q);
        return;
    }
#pragma omp taskloop grainsize(1)
    for (uint32_t q = 0; q < count; ++q) body(q);
}
