#include "geometry/radix_sort.h"

#include <cassert>
#include <utility>
#include <vector>

uint64_t* sort_by_key(uint64_t* entries, uint64_t* spare, Chunks part) {
    constexpr int kDigitBits = 8;  // 256 output streams stay within the first-level cache
    constexpr uint32_t kBuckets = 1u << kDigitBits;
    assert(part.start == 0);
    const uint32_t n = part.end, chunks = part.count;
    std::vector<uint32_t> at(static_cast<size_t>(chunks) * kBuckets);  // [chunk][bucket]
    for (int shift = 32; shift < 64; shift += kDigitBits) {
        auto digit = [shift](uint64_t e) { return static_cast<uint32_t>(e >> shift) & (kBuckets - 1); };
        // (Loop bounds in locals: the counters' stores could alias them.)
        run_tasks(chunks, chunks > 1, [&](uint32_t c) {
            uint32_t* count = &at[static_cast<size_t>(c) * kBuckets];
            std::fill(count, count + kBuckets, 0);
            for (uint32_t i = part.from(c), to = part.to(c); i < to; ++i) ++count[digit(entries[i])];
        });
        // Where each chunk's entries of each digit go: digit by digit, chunk by chunk.
        uint32_t total = 0;
        bool one_digit = false;
        for (uint32_t d = 0; d < kBuckets; ++d) {
            const uint32_t first = total;
            for (uint32_t c = 0; c < chunks; ++c) {
                const uint32_t count = at[static_cast<size_t>(c) * kBuckets + d];
                at[static_cast<size_t>(c) * kBuckets + d] = total;
                total += count;
            }
            one_digit = one_digit || total - first == n;
        }
        // A digit that all entries share leaves the order as it is.
        if (one_digit) continue;
        run_tasks(chunks, chunks > 1, [&](uint32_t c) {
            uint32_t* next = &at[static_cast<size_t>(c) * kBuckets];
            for (uint32_t i = part.from(c), to = part.to(c); i < to; ++i) spare[next[digit(entries[i])]++] = entries[i];
        });
        std::swap(entries, spare);
    }
    return entries;
}
