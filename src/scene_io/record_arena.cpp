#include "scene_io/record_arena.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Chunks double from the first size to the largest, so small files take little.
constexpr size_t kFirstChunk = 4 * 1024;
constexpr size_t kLargestChunk = 1024 * 1024;

}  // namespace

RecordArena& RecordArena::operator=(RecordArena&& other) noexcept {
    chunks = std::move(other.chunks);
    other.chunks.clear();
    next = std::exchange(other.next, nullptr);
    left = std::exchange(other.left, 0);
    chunk_size = std::exchange(other.chunk_size, 0);
    return *this;
}

void RecordArena::release() {
    chunks.clear();
    next = nullptr;
    left = 0;
    chunk_size = 0;
}

void RecordArena::adopt(RecordArena&& other) {
    chunks.insert(chunks.end(), std::make_move_iterator(other.chunks.begin()),
                  std::make_move_iterator(other.chunks.end()));
    other.release();
}

void RecordArena::add_chunk(size_t least) {
    chunk_size = std::max(chunk_size == 0 ? kFirstChunk : std::min(chunk_size * 2, kLargestChunk), least);
    // operator new[] aligns to max_align_t, which every record's alignment divides.
    chunks.emplace_back(new std::byte[chunk_size]);
    next = chunks.back().get();
    left = chunk_size;
}
