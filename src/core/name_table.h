#pragma once
// Tables of things chosen by name (shaders, engines, commands, keys, file records), each
// entry with its help text beside it where it has one, and the one lookup they share.
#include <cassert>
#include <cstddef>
#include <cstdio>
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

// How names are compared: the file formats' words exactly, the names a user types (command
// words, keys, shaders, engines, filters) in any letter case ("Normal", "SET_SCENE").
enum class LetterCase { kExact, kAny };

inline char fold_case(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <LetterCase letter_case>
inline bool same_char(char a, char b) {
    if constexpr (letter_case == LetterCase::kAny) return fold_case(a) == fold_case(b);
    return a == b;
}

// words_equal and starts_with in any letter case.
inline bool words_equal_any_case(const char* a, const char* b) {
    if (!a || !b) return false;
    while (*a && same_char<LetterCase::kAny>(*a, *b)) ++a, ++b;
    return *a == '\0' && *b == '\0';
}
inline bool starts_with_any_case(const char* text, const char* prefix) {
    while (*prefix && same_char<LetterCase::kAny>(*text, *prefix)) ++text, ++prefix;
    return *prefix == '\0';
}

// The first of [first, last) whose name_of(entry) equals word, or last. Compared in line:
// the names are short, and the readers look up every word of a file.
template <LetterCase letter_case = LetterCase::kExact, typename Iter, typename NameOf>
Iter find_name(Iter first, Iter last, const char* word, NameOf name_of) {
    assert(word);
    for (; first != last; ++first) {
        const char *a = name_of(*first), *b = word;
        while (*a && same_char<letter_case>(*a, *b)) ++a, ++b;
        if (*a == '\0' && *b == '\0') break;
    }
    return first;
}

// The first entry of the table whose word equals word, or null.
template <LetterCase letter_case = LetterCase::kExact, typename Value, size_t N>
const NameEntry<Value>* find_name(const NameEntry<Value> (&table)[N], const char* word) {
    const NameEntry<Value>* e =
        find_name<letter_case>(table, table + N, word, [](const NameEntry<Value>& n) { return n.word; });
    return e == table + N ? nullptr : e;
}

// The words of the table, ", " between them, into out (cut to its size), in lines of at
// most kListLine characters, each line after the first set in by three blanks.
inline constexpr size_t kListLine = 72;
template <typename Value, size_t N>
void list_names(const NameEntry<Value> (&table)[N], char* out, size_t size) {
    size_t at = 0, line_start = 0;
    if (size > 0) out[0] = '\0';
    for (size_t i = 0; i < N && at + 1 < size; ++i) {
        const bool wrap = i > 0 && at - line_start + 2 + std::strlen(table[i].word) > kListLine;
        if (wrap) line_start = at + 2;  // where the next line starts, after ",\n"
        const int n = std::snprintf(out + at, size - at, "%s%s", i == 0 ? "" : wrap ? ",\n   " : ", ", table[i].word);
        if (n < 0) break;
        at += static_cast<size_t>(n);
    }
}

// The word of the first entry of the table whose value equals value, or null.
template <typename Value, size_t N>
const char* word_of(const NameEntry<Value> (&table)[N], Value value) {
    for (const NameEntry<Value>& entry : table)
        if (entry.value == value) return entry.word;
    return nullptr;
}
