#pragma once
// Tables of things chosen by name (shaders, engines, commands, keys, file records), each
// entry with its help text beside it where it has one, and the one lookup they share.
#include <cassert>
#include <cstddef>
#include <cstring>

template <typename Value>
struct NameEntry {
    const char* word;
    Value value;
    const char* help = nullptr;  // the text "?" gives for this name; null for none
};

// Whole-word comparison: "p" does not equal "pl". Null equals nothing.
inline bool words_equal(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

inline bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The first of [first, last) whose name_of(entry) equals word, or last. Compared in line:
// the names are short, and the readers look up every word of a file.
template <typename Iter, typename NameOf>
Iter find_name(Iter first, Iter last, const char* word, NameOf name_of) {
    assert(word);
    for (; first != last; ++first) {
        const char *a = name_of(*first), *b = word;
        while (*a && *a == *b) ++a, ++b;
        if (*a == *b) break;
    }
    return first;
}

// The first entry of the table whose word equals word, or null.
template <typename Value, size_t N>
const NameEntry<Value>* find_name(const NameEntry<Value> (&table)[N], const char* word) {
    const NameEntry<Value>* e = find_name(table, table + N, word, [](const NameEntry<Value>& n) { return n.word; });
    return e == table + N ? nullptr : e;
}

// The word of the first entry of the table whose value equals value, or null.
template <typename Value, size_t N>
const char* word_of(const NameEntry<Value> (&table)[N], Value value) {
    for (const NameEntry<Value>& entry : table)
        if (entry.value == value) return entry.word;
    return nullptr;
}
