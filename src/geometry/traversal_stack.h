#pragma once
// Pending nodes of the tree walks: up to kInlineStackSize entries in the walk's own frame;
// deeper trees use one buffer per render thread and entry type that only grows, so after
// a thread's first ray no traversal allocates.
#include <cstddef>
#include <vector>

inline constexpr int kInlineStackSize = 64;

template <typename Entry>
Entry* deep_stack(size_t size) {
    thread_local std::vector<Entry> buffer;
    if (buffer.size() < size) buffer.resize(size);
    return buffer.data();
}
