#pragma once
// A list of item pointers with optional names, growing by doubling. Entries keep their
// index for the life of the list. The list owns its name copies, not the items.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

template <typename T>
struct NamedList {
    explicit NamedList(int32_t initial_capacity = 10, bool may_grow = true)
        : capacity(initial_capacity), growable(may_grow) {
        items.reserve(capacity);
    }

    int32_t count() const { return static_cast<int32_t>(items.size()); }

    int32_t capacity;
    bool growable;
    std::vector<T*> items;  // entries 0 .. count - 1
    // Each entry's own name, if it has one, up to the last entry that has one: the long
    // lists of unnamed records spend nothing on names.
    std::vector<std::optional<std::string>> names;
};

// Doubles the capacity; every entry keeps its index.
template <typename T>
void named_list_grow(NamedList<T>& list) {
    list.capacity = list.capacity > 0 ? list.capacity * 2 : 1;
    list.items.reserve(list.capacity);
}

// Appends the item under a copy of name (or none); returns its index, or -1 when the
// list is full and may not grow (nothing is added then).
template <typename T>
int32_t named_list_add(NamedList<T>& list, T* item, const char* name = nullptr) {
    if (list.count() >= list.capacity) {
        if (!list.growable) return -1;
        named_list_grow(list);
    }
    const int32_t index = list.count();
    list.items.push_back(item);
    if (name) {
        list.names.resize(index);
        list.names.emplace_back(name);
    }
    return index;
}

// Index of the first entry whose name begins with word, or -1. Entries without a name
// never match.
template <typename T>
int32_t named_list_find(const NamedList<T>& list, const char* word) {
    size_t n = std::strlen(word);
    for (int32_t i = 0; i < static_cast<int32_t>(list.names.size()); ++i) {
        const auto& name = list.names[i];
        if (name && name->compare(0, n, word) == 0) return i;
    }
    return -1;
}

// Empties the list and drops the names; the items are not freed, the capacity stays.
template <typename T>
void named_list_clear(NamedList<T>& list) {
    list.items.clear();
    list.names.clear();
}
