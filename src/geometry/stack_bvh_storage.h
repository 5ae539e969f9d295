#pragma once
// Storage for the accelerator's large arrays: one uninitialised block each, so that no
// pass clears what the build writes anyway and the pages are first touched by the
// threads that fill them. Large blocks sit on 2 MB boundaries and are offered to the
// kernel as transparent huge pages: the traversal's random reads over tens of megabytes
// then do not wait on page-table walks.
#include <cstddef>
#include <type_traits>

// Aligned to 64 bytes, or to 2 MB for blocks of 2 MB and more; failing as operator new fails.
void* allocate_block(size_t bytes);
void free_block(void* block, size_t bytes);

// count values of T starting lead values into the block (lead spare values in front let
// the caller shift the array against cache-line boundaries).
template <typename T>
class BlockArray {
    static_assert(std::is_trivially_destructible_v<T>);

public:
    BlockArray() = default;
    explicit BlockArray(size_t count, size_t lead = 0)
        : block(count == 0 ? nullptr : allocate_block((count + lead) * sizeof(T))),
          first(block == nullptr ? nullptr : static_cast<T*>(block) + lead),
          length(count) {}
    BlockArray(BlockArray&& other) noexcept : block(other.block), first(other.first), length(other.length) {
        other.block = nullptr;
        other.first = nullptr;
        other.length = 0;
    }
    BlockArray& operator=(BlockArray&& other) noexcept {
        if (this != &other) {
            release();
            block = other.block;
            first = other.first;
            length = other.length;
            other.block = nullptr;
            other.first = nullptr;
            other.length = 0;
        }
        return *this;
    }
    BlockArray(const BlockArray&) = delete;
    BlockArray& operator=(const BlockArray&) = delete;
    ~BlockArray() { release(); }

    T* data() { return first; }
    const T* data() const { return first; }
    size_t size() const { return length; }
    T& operator[](size_t i) { return first[i]; }
    const T& operator[](size_t i) const { return first[i]; }

private:
    void release() {
        if (block != nullptr) free_block(block, static_cast<size_t>(reinterpret_cast<char*>(first + length) -
                                                                    static_cast<char*>(block)));
    }

    void* block = nullptr;
    T* first = nullptr;
    size_t length = 0;
};
