// The table of seeded renders (tests/fixtures/render_cases/cases.txt): each case renders a
// small frame with orvex-render and compares the digest of the BMP with the one recorded.
// scripts/update_render_cases.py rewrites the digests and the pictures beside them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCases = fs::path(ORVEX_SOURCE_DIR) / "tests/fixtures/render_cases";

struct RenderCase {
    std::string name, scene, engine;
    std::vector<std::string> filters;
    std::string seed, digest;
    std::string bad_row;  // a line of the table without its six columns
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of raw
// bytes, so it must stay in the namespace of RenderCase.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

// Strips spaces only; tabs and carriage returns stay. The early return matters because substr
// throws when it starts at npos.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Empty parts in the middle are kept, but nothing follows a trailing separator: "a||b" gives three
// parts and "a|b|" two. An empty string gives none.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(s);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(trimmed(part));
    return parts;
}

std::vector<RenderCase> read_cases() {
    std::vector<RenderCase> cases;
    std::ifstream in(kCases / "cases.txt");
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts comments and blank lines too, so that line_12 is the twelfth line of the file.
        ++number;
        if (trimmed(line).empty() || line[0] == '#') continue;
        const std::vector<std::string> column = split(line, '|');
        if (column.size() != 6) {
            // A malformed row becomes a case that fails under its line number; skipping it would
            // quietly drop a render from the table.
            cases.push_back({"line_" + std::to_string(number), "", "", {}, "", "", line});
            continue;
        }
        RenderCase c{column[0], column[1], column[2], {}, column[4], column[5], ""};
        for (const std::string& f : split(column[3], ';'))
            if (!f.empty()) c.filters.push_back(f);
        cases.push_back(c);
    }
    return cases;
}

// FNV-1a, 64 bits, as 16 hexadecimal digits (the script computes the same).
std::string fnv1a64(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Taken as unsigned char, because a negative char would be sign-extended into the upper bits
    // of h. The product wraps modulo 2 to the 64th, as the hash intends.
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
    // Sixteen digits and the terminator; leading zeros are kept, so the text can be compared as it
    // stands.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

class RenderCases : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderCases, FrameMatchesItsDigest) {
    const RenderCase& c = GetParam();
    // Comes first so that a malformed row, whose other fields are empty, never reaches the shell.
    ASSERT_EQ(c.bad_row, "") << "cases.txt: a row needs six columns";
    // Process id and case name together keep cases that run in parallel from overwriting each
    // other's frame.
    const fs::path frame = fs::temp_directory_path() / ("orvex_case_" + std::to_string(getpid()) + "_" + c.name + ".bmp");
    std::string command = "'" ORVEX_RENDER_BIN "' --quiet -s " + c.seed + " -n 2 -e " + c.engine +
                          " -c 'set_scene width 64' -c 'set_scene height 48'";
    // Filters are added in the order of the table row, and the order of a post chain can change
    // the picture.
    for (const std::string& f : c.filters) command += " -c 'add_post " + f + "'";
    command += " -o '" + frame.string() + "' '" ORVEX_SOURCE_DIR "/" + c.scene + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(frame, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Removed before the comparison, so a differing digest leaves no file behind.
    fs::remove(frame);
    EXPECT_EQ(fnv1a64(bytes), c.digest)
        << command << "\nThe frame differs from " << (kCases / (c.name + ".png")).string()
        << ". If the change is meant, run scripts/update_render_cases.py and look at the pictures.";
}

// Case names become test names, so GoogleTest requires them to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RenderCases, ::testing::ValuesIn(read_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
