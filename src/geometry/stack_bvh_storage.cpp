#include "geometry/stack_bvh_storage.h"

#include <sys/mman.h>

#include <new>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

std::align_val_t block_alignment(size_t bytes) { return std::align_val_t{bytes < kHugePage ? 64 : kHugePage}; }

}  // namespace

void* allocate_block(size_t bytes) {
    void* block = ::operator new(bytes, block_alignment(bytes));
    // Only advice: without huge pages the block works the same.
    if (bytes >= kHugePage) madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void free_block(void* block, size_t bytes) { ::operator delete(block, block_alignment(bytes)); }
