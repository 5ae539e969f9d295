#pragma once
// Whole-word comparison ("p" does not equal "pl") and lookup in tables of words.
#include <cstring>
#include <iterator>

inline bool words_equal(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// The first entry of a table whose `word` equals word, or null.
template <typename Entry, size_t N>
const Entry* find_word(const Entry (&table)[N], const char* word) {
    for (const Entry& e : table)
        if (words_equal(e.word, word)) return &e;
    return nullptr;
}
