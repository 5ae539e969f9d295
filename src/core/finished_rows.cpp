#include "core/finished_rows.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <vector>

namespace {

// One byte a row, 1 once finished. Reached through atomic_ref while a frame renders;
// cleared with plain stores before its parallel loops start.
std::vector<uint8_t> finished;

}  // namespace

void clear_finished_rows(int rows) { finished.assign(rows > 0 ? static_cast<size_t>(rows) : 0, 0); }

void mark_row_finished(int y) {
    assert(y >= 0 && static_cast<size_t>(y) < finished.size());
    std::atomic_ref<uint8_t>(finished[static_cast<size_t>(y)]).store(1, std::memory_order_release);
}

bool row_finished(int y) {
    if (y < 0 || static_cast<size_t>(y) >= finished.size()) return false;
    return std::atomic_ref<uint8_t>(finished[static_cast<size_t>(y)]).load(std::memory_order_acquire) != 0;
}
