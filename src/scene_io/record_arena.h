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
        check_record<T>();
        return new (allocate(sizeof(T), alignof(T))) T{values...};
    }

    // n value-initialised Ts in a row, living as long as the records.
    template <typename T>
    T* make_array(size_t n) {
        check_record<T>();
        T* first = static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
        for (size_t i = 0; i < n; ++i) new (first + i) T{};
        return first;
    }

    // Frees every record made so far.
    void release();
    // Takes over the other arena's records, which then live as long as these.
    void adopt(RecordArena&& other);

private:
    template <typename T>
    static void check_record() {
        static_assert(std::is_trivially_destructible_v<T>, "records are released without destructors");
        static_assert(alignof(T) <= alignof(std::max_align_t));
    }
    void* allocate(size_t size, size_t align) {
        size_t pad = -reinterpret_cast<uintptr_t>(next) & (align - 1);
        if (pad + size > left) {
            add_chunk(size);
            pad = 0;
        }
        void* p = next + pad;
        next += pad + size;
        left -= pad + size;
        return p;
    }
    void add_chunk(size_t least);

    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::byte* next = nullptr;
    size_t left = 0;  // bytes free at next
    size_t chunk_size = 0;
};
