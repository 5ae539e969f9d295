#pragma once
// Storage for the many small records of a model: taken from large chunks, released all
// at once, so that reading a record allocates nothing of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

class RecordArena {
public:
    RecordArena() = default;
    RecordArena(RecordArena&& other) noexcept { *this = std::move(other); }
    RecordArena& operator=(RecordArena&& other) noexcept;

    // A new T made from the values (value-initialised without any); it lives until the
    // arena is released.
    template <typename T, typename... Values>
    T* make(Values... values) {
        static_assert(std::is_trivially_destructible_v<T>, "records are released without destructors");
        static_assert(alignof(T) <= alignof(std::max_align_t));
        size_t pad = -reinterpret_cast<uintptr_t>(next) & (alignof(T) - 1);
        if (pad + sizeof(T) > left) {
            add_chunk(sizeof(T));
            pad = 0;
        }
        void* p = next + pad;
        next += pad + sizeof(T);
        left -= pad + sizeof(T);
        return new (p) T{values...};
    }

    // Frees every record made so far.
    void release();

private:
    void add_chunk(size_t least);

    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::byte* next = nullptr;
    size_t left = 0;  // bytes free at next
    size_t chunk_size = 0;
};
