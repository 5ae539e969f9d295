#pragma once
// Whole-word comparison ("p" does not equal "pl") and lookup in tables of words.
#include <cassert>
#include <cstring>
#include <iterator>

inline bool words_equal(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// The first entry of a table whose `word` equals word, or null. Compared in line: the
// words are short, and the readers look up every word of a file.
template <typename Entry, size_t N>
const Entry* find_word(const Entry (&table)[N], const char* word) {
    assert(word);
    for (const Entry& e : table) {
        const char *a = e.word, *b = word;
        while (*a && *a == *b) ++a, ++b;
        if (*a == *b) return &e;
    }
    return nullptr;
}
