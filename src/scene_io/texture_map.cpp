#include "scene_io/texture_map.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/name_table.h"
#include "core/numbers.h"
#include "core/printable.h"
#include "scene_io/model_lines.h"

namespace {

// What an option takes after its word: up to count words, numbers only when numeric
// (then it stops at the first word that is none). kept: the map's field it sets, null
// for the options skipped.
struct MapOption {
    int count;
    bool numeric;
    float (TextureMap::*kept)[2];
};

constexpr NameEntry<MapOption> kMapOptions[] = {
    {"-s", {3, true, &TextureMap::scale}},   {"-o", {3, true, &TextureMap::offset}},
    {"-t", {3, true, nullptr}},              {"-mm", {2, true, nullptr}},
    {"-bm", {1, true, nullptr}},             {"-boost", {1, true, nullptr}},
    {"-blendu", {1, false, nullptr}},        {"-blendv", {1, false, nullptr}},
    {"-cc", {1, false, nullptr}},            {"-clamp", {1, false, nullptr}},
    {"-imfchan", {1, false, nullptr}},       {"-texres", {1, false, nullptr}},
    {"-type", {1, false, nullptr}},
};

// Options and names are cut at blanks; the line's end is no part of the name.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return is_blank(c) || c == '\n' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A whole word of decimal number: sign, digits with a fraction, exponent ("2", "-0.5",
// "1e3"); "2x.png" is none.
bool is_number_word(std::string_view word) {
    size_t i = 0, digits = 0;
    auto skip_digits = [&] {
        const size_t start = i;
        while (i < word.size() && is_digit(word[i])) ++i;
        return i - start;
    };
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    digits += skip_digits();
    if (i < word.size() && word[i] == '.') {
        ++i;
        digits += skip_digits();
    }
    if (digits == 0) return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        if (skip_digits() == 0) return false;
    }
    return i == word.size();
}

// Cuts text into words at blanks, from the front.
struct Words {
    std::string_view rest;

    std::string_view peek() const {
        const auto end = std::find_if(rest.begin(), rest.end(), is_blank);
        return rest.substr(0, static_cast<size_t>(end - rest.begin()));
    }
    void drop(std::string_view word) {
        rest.remove_prefix(word.size());
        while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    }
};

struct MapLine {
    const char* keyword;
    const char* library;
    int32_t line;
};

// Takes the option's values from words: up to option.count, numeric ones while they are
// numbers. Returns how many it took; the numbers are in values.
int take_values(const MapOption& option, Words& words, float (&values)[3]) {
    int taken = 0;
    for (; taken < option.count && !words.rest.empty(); ++taken) {
        const std::string_view word = words.peek();
        if (option.numeric && !is_number_word(word)) break;
        if (option.numeric) values[taken] = read_decimal_float(std::string(word).c_str());
        words.drop(word);
    }
    return taken;
}

// Reads the option whose word words starts with into map (or skips it, with a message).
void read_option(const MapLine& at, Words& words, TextureMap& map) {
    const std::string word(words.peek());
    words.drop(word);
    const NameEntry<MapOption>* known = find_name(kMapOptions, word.c_str());
    if (!known) {
        report_line(at.library, at.line, "%s: unknown option %s skipped, with the numbers after it\n", at.keyword,
                    printable(word.c_str()).text);
        constexpr MapOption kUnknown{3, true, nullptr};
        float ignored[3];
        take_values(kUnknown, words, ignored);
        return;
    }
    float values[3];
    const int taken = take_values(known->value, words, values);
    if (!known->value.kept) {
        report_line(at.library, at.line, "%s option %s skipped: not used here\n", at.keyword, known->word);
    } else if (taken == 0) {
        report_line(at.library, at.line, "%s option %s needs a number; it is left out\n", at.keyword, known->word);
    } else {
        // u, then v when given; w has no use on an image.
        for (int i = 0; i < std::min(taken, 2); ++i) (map.*known->value.kept)[i] = values[i];
    }
}

// The file name at the front of text: between '"' and the next '"' when it starts with
// one, else all of it.
std::string_view file_name(const MapLine& at, std::string_view text) {
    if (text.empty() || text.front() != '"') return text;
    const size_t close = text.find('"', 1);
    if (close == std::string_view::npos) {
        report_line(at.library, at.line, "%s: the quote before the file name is not closed; the name runs to the end "
                    "of the line\n", at.keyword);
        return text.substr(1);
    }
    if (close + 1 < text.size())
        report_line(at.library, at.line, "%s: '%s' after the quoted file name ignored\n", at.keyword,
                    printable(std::string(text.substr(close + 1)).c_str()).text);
    return text.substr(1, close - 1);
}

}  // namespace

bool read_texture_map(const char* keyword, std::string_view text, const char* library, int32_t line,
                      TextureMap& map) {
    const MapLine at{keyword, library, line};
    if (text.size() > kMaxMapText) {
        report_line(library, line, "%s: line longer than %zu characters; the map is left out\n", keyword, kMaxMapText);
        return false;
    }
    // A NUL byte ends the line's text, as it ends a word elsewhere.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    while (!text.empty() && is_line_end(text.back())) text.remove_suffix(1);
    Words words{text};
    words.drop("");  // the blanks before the first word
    TextureMap read;
    while (!words.rest.empty() && words.rest.front() == '-' && !is_number_word(words.peek()))
        read_option(at, words, read);
    const std::string_view name = file_name(at, words.rest);
    if (name.empty()) {
        report_line(library, line, "%s needs a file name\n", keyword);
        return false;
    }
    read.path = resolve_texture_path(library, name);
    map = std::move(read);
    return true;
}

std::string resolve_texture_path(const char* library, std::string_view name) {
    std::string joined;
    if (name.empty() || (name.front() != '/' && name.front() != '\\')) {
        const char* slash = std::strrchr(library, '/');
        if (slash) joined.assign(library, static_cast<size_t>(slash - library) + 1);
    }
    const size_t name_start = joined.size();
    joined += name;
    std::replace(joined.begin() + static_cast<std::ptrdiff_t>(name_start), joined.end(), '\\', '/');
    // Drop "." parts and empty ones (doubled '/'), keeping a leading '/'.
    std::string path = !joined.empty() && joined.front() == '/' ? "/" : "";
    for (size_t start = 0; start <= joined.size();) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string_view part(joined.data() + start, end - start);
        if (!part.empty() && part != ".") {
            if (!path.empty() && path.back() != '/') path += '/';
            path += part;
        }
        start = end + 1;
    }
    return path.empty() ? "." : path;
}
