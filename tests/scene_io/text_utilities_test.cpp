/*
 * Checks the scene readers' lowest layer: turning words into numbers, matching words against name
 * tables, splitting a buffer into pieces, and loading or reading text line by line. Float reading
 * is held to exact bits, first on chosen words and then on random ones, with a regex plus strtof
 * as the reference. The text tests follow the data the other way, from bytes on disk through block
 * reads and line-end folding to NUL-terminated text. Splitting and line reading keep their place
 * in a cursor or reader that successive calls advance, so the order of the expected rows matters.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/name_table.h"
#include "core/numbers.h"
#include "scene_io/text_file.h"
#include "scene_io_fixture.h"
#include "support/log_capture.h"

namespace {

// A word is worth its longest leading decimal number: "3abc" is 3, "2e+" is 2 because an exponent
// without digits is left off, and "0x10" is 0 because the number ends at the x.
TEST(SceneNumbers, FloatWordsReadTheirLeadingDecimalNumber) {
    const struct {
        const char* word;
        float value;
    } cases[] = {
        {"1.5", 1.5f},   {"-2e3", -2000},   {"+.5e-1x", 0.05f}, {"3abc", 3},     {"7.", 7},
        {"1e", 1},       {"2e+", 2},        {"abc", 0},         {"", 0},         {".", 0},
        {"-", 0},        {"0x10", 0},       {"-0x1p3", 0},      {"inf", 0},      {"nan", 0},
        {"infinity", 0}, {"1e39", INFINITY}, {"-1e39", -INFINITY}, {"\r5", 0}, {"1e-50", 0},
    };
    // EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place and takes -0 as
    // equal to 0, so this table checks where a number ends, not its exact rounding.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(read_decimal_float(c.word), c.value) << c.word;
}

// How number words have always read: strtof of the longest leading decimal number
// (the pattern below), 0 without one.
float reference_float(const char* word) {
    // Static, so the pattern is compiled once; the random test calls this function up to 240,000
    // times.
    static const std::regex decimal(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    std::cmatch match;
    if (!std::regex_search(word, match, decimal)) return 0;
    // strtof sees the matched text alone. Given the whole word it would also accept "0x1A", "inf",
    // "nan" and leading blanks, which have to read as 0 here.
    return std::strtof(match.str().c_str(), nullptr);
}

// Comparing bit patterns tells -0 from +0, which == on floats does not.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(SceneNumbers, FloatWordsReadBitForBitAsStrtofOfTheirDecimalPrefix) {
    // 400 zeros exceed even a double's range: "1" followed by them is 1e400, and "0." + zeros +
    // "1" is 1e-401.
    const std::string zeros(400, '0');
    const std::string tricky[] = {
        // Halfway between two floats: ties go to the even one.
        "16777217", "16777219", "-16777217e0", "16777217.000000001", "33554434.0", "1.00000005960464477539062",
        // Rounding to double first, then to float, would give the wrong float here.
        "1.31035715341568", "0.648438423871994", "0.959577351808548", "-0.665220707654953",
        // Signed zeros, and zeros whatever their exponent.
        "-0", "+0", "-0.0e5", "0e999999999999", "-.0", "0." + zeros + "e99",
        // The edges of the float range: overflow, subnormals, underflow.
        "3.4028235e38", "3.4028235677973366e38", "3.4028235677973367e38", "1e39", "-1e39", "1.17549435e-38",
        "1e-45", "7.006492321624085e-46", "7.006492321624086e-46", "1e-46", "-1e-50", "1e2147483648",
        "1e-2147483649",
        // Mantissas at and beyond what a double holds exactly; many digits; long words.
        "9007199254740992", "9007199254740993", "9007199254740993e-5", "123456789012345678901234567890",
        "0.000000000000000000000000000001234", "00000000000000000000000000001.5", "1.5000000000000000000000",
        "1" + zeros, "0." + zeros + "1", zeros + "7", "1e22", "1e23", "4.7e-23", "1.5e-22", "8.5e22",
        // Where the decimal number ends.
        "12.5e+3x", ".5e-1", "5.", "+.5", "-.5E+1", "1e+", "1e-", "1ee5", "1.2.3", "1/2/3", "1,5", "5\r",
        // No decimal number: no hexadecimal, no words, no leading blanks.
        "--1", "+-1", ".", "-.", "e5", "", "0x1A", "-0X1p3", "0x", "inf", "-infinity", "nan", "NAN(1)", "\r5", " 5",
    };
    for (const std::string& word : tricky)
        EXPECT_EQ(bits(read_decimal_float(word.c_str())), bits(reference_float(word.c_str()))) << word;

    // These values are written out, so they hold even if the reference were wrong. 16777217 is
    // 2^24 + 1, midway between the floats 16777216 and 16777218, and the tie goes to the even
    // mantissa, 16777216.
    EXPECT_EQ(read_decimal_float("16777217"), 16777216.0f);
    EXPECT_EQ(read_decimal_float("1.31035715341568"), 0x1.4f7392p+0f);
    EXPECT_TRUE(std::signbit(read_decimal_float("-0")));
    EXPECT_EQ(read_decimal_float("1e-45"), std::numeric_limits<float>::denorm_min());
}

// Random number words: printed floats and halfway points of every magnitude, and words
// built from random parts with random endings.
TEST(SceneNumbers, RandomFloatWordsReadBitForBitAsStrtofOfTheirDecimalPrefix) {
    // The fixed seed gives the same generator output on each run, so a failure can be repeated.
    std::mt19937_64 rng(20261222);
    // Gives 0 to most digits. An empty result is wanted too: it makes words such as ".", "-" or
    // "5e", whose number is missing or incomplete.
    auto digits = [&](int most) {
        std::string s(rng() % (most + 1), '0');
        for (char& c : s) c = static_cast<char>('0' + rng() % 10);
        return s;
    };
    const char* formats[] = {"%.9g", "%.6f", "%.15g", "%.16g"};
    char word[96];
    for (int i = 0; i < 120000; ++i) {
        // Random bits rather than a random value spread the floats over all exponents, subnormals
        // included.
        const float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (!std::isfinite(f)) continue;
        // A double holds the midpoint of two neighbouring floats exactly. Printed to 15 or 16
        // digits it lands on or just beside the tie, where the smallest rounding error picks the
        // wrong float.
        const double halfway = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
        // The longest text is %.6f of a float near -3.4e38: a sign, 39 digits, a point and 6
        // digits, 47 characters in a buffer of 96.
        std::snprintf(word, sizeof word, formats[i % 4], i % 4 < 2 ? f : halfway);
        ASSERT_EQ(bits(read_decimal_float(word)), bits(reference_float(word))) << word;
    }
    const char* signs[] = {"", "", "-", "+"};
    const char* exponents[] = {"", "", "e", "E", "e-", "e+"};
    const char* endings[] = {"", "", "x", ".", "e", "/3", "\n", "-1"};
    for (int i = 0; i < 120000; ++i) {
        // One time in four the limit is 24 digits instead of 8, more than a 64-bit integer can
        // hold.
        std::string w = signs[rng() % 4] + digits(rng() % 4 ? 8 : 24);
        if (rng() % 2) w += "." + digits(rng() % 4 ? 8 : 24);
        const char* e = exponents[rng() % 6];
        // One exponent in eight may have up to 11 digits, which can overflow a 32-bit integer.
        if (*e) w += e + digits(rng() % 8 ? 2 : 11);
        // An ending can also complete the number: "5e" with "-1" becomes "5e-1" and reads as 0.5.
        w += endings[rng() % 8];
        ASSERT_EQ(bits(read_decimal_float(w.c_str())), bits(reference_float(w.c_str()))) << w;
    }
}

// Both functions drop the fraction towards zero and clamp to the int32_t range. NaN gives 0. A
// plain cast of NaN, an infinity or 3e9f to int32_t would be undefined behaviour.
TEST(SceneNumbers, IntegerWordsAndTruncation) {
    const struct {
        const char* word;
        int32_t value;
    } ints[] = {{"1.9", 1}, {"-7x", -7}, {"+3", 3}, {"x3", 0}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const auto& c : ints) EXPECT_EQ(read_decimal_int(c.word), c.value) << c.word;

    const struct {
        float value;
        int32_t truncated;
    } truncs[] = {{64.9f, 64}, {-2.5f, -2}, {INFINITY, INT_MAX}, {-INFINITY, INT_MIN}, {NAN, 0}, {3e9f, INT_MAX}};
    for (const auto& c : truncs) EXPECT_EQ(truncate_to_int(c.value), c.truncated) << c.value;
}

TEST(SceneWords, WholeWordsOnly) {
    EXPECT_TRUE(words_equal("pl", "pl"));
    EXPECT_FALSE(words_equal("p", "pl"));
    EXPECT_FALSE(words_equal("pl", "p"));
    EXPECT_FALSE(words_equal(nullptr, "p"));

    // "p" is listed twice and the first entry wins, giving 2 and not 4. "pl" stands before
    // "plane", so a prefix match would show up as a wrong value.
    constexpr NameEntry<int> table[] = {{"pl", 1}, {"p", 2}, {"plane", 3}, {"p", 4}};
    const struct {
        const char* word;
        int found;  // 0: none
    } lookups[] = {{"p", 2}, {"pl", 1}, {"plane", 3}, {"pla", 0}, {"planes", 0}, {"P", 0}, {"", 0}};
    for (const auto& c : lookups) {
        const NameEntry<int>* e = find_name(table, c.word);
        EXPECT_EQ(e ? e->value : 0, c.found) << c.word;
    }
}

TEST(SceneText, SplitCutsInPlaceAndCountsLines) {
    char text[] = "ab  c\n\n\nd\te\n";
    SplitCursor cursor;
    split_start(cursor, text, std::strlen(text));
    const struct {
        const char* piece;
        int32_t line;
    } expected[] = {{"ab", 1}, {"c", 1}, {"d", 4}, {"e", 4}};
    for (const auto& e : expected) {
        char* piece = split_next(" \t\n", cursor);
        ASSERT_NE(piece, nullptr);
        EXPECT_STREQ(piece, e.piece);
        EXPECT_EQ(cursor.piece_line, e.line) << e.piece;
    }
    EXPECT_EQ(split_next(" \t\n", cursor), nullptr);
    // A finished cursor keeps returning null when it is asked again.
    EXPECT_EQ(split_next(" \t\n", cursor), nullptr);
}

TEST(SceneText, NulBytesAreOrdinaryCharacters) {
    char text[] = "a\0b c\nd";
    SplitCursor cursor;
    // The length is passed as 7 from sizeof; strlen would stop at the embedded NUL and give 1.
    split_start(cursor, text, sizeof text - 1);
    EXPECT_STREQ(split_next(" \n", cursor), "a");  // the piece "a\0b" reads as "a"
    EXPECT_STREQ(split_next(" \n", cursor), "c");
    EXPECT_STREQ(split_next(" \n", cursor), "d");
    EXPECT_EQ(split_next(" \n", cursor), nullptr);
}

class SceneTextFile : public SceneFiles {};

TEST_F(SceneTextFile, LoadFoldsCrLfAndKeepsLoneCr) {
    std::vector<char> text;
    ASSERT_EQ(load_text_file(write("t.orx", "a\r\nb\rc\r\r\n").c_str(), text), 1);
    // Of "\r\r\n" only the CR right before the LF goes. The size counts the terminating NUL, hence
    // 8 bytes for 7 characters.
    EXPECT_EQ(std::string(text.data(), text.size()), std::string("a\nb\rc\r\n\0", 8));
}

// A file is read in blocks: a CR LF pair split between two of them is still one LF,
// and a CR that ends the file stays.
TEST_F(SceneTextFile, LineEndsFoldAcrossBlockEnds) {
    // The four positions put the pair at the end of the first block, across the boundary, at the
    // start of the second block and one byte into it.
    for (size_t cr_at : {TextReader::kBlock - 2, TextReader::kBlock - 1, TextReader::kBlock, TextReader::kBlock + 1}) {
        std::string text(cr_at, 'a');
        for (size_t i = 80; i < cr_at; i += 81) text[i] = '\n';
        std::string folded = text;
        text += "\r\nb\r\r\nc\r";
        folded += "\nb\r\nc\r";
        std::vector<char> read;
        ASSERT_EQ(load_text_file(write("b.orx", text).c_str(), read), 1);
        EXPECT_EQ(std::string(read.data(), read.size() - 1), folded) << cr_at;
        EXPECT_EQ(read.back(), '\0');

        // A file that ends in a CR right at the end of a block.
        text.resize(cr_at + 1);
        // The cut leaves the CR as the last byte. With cr_at at kBlock - 1 the file fills one
        // block exactly, so the reader must find the end of the file before it can settle that CR.
        std::string ends = text;
        ASSERT_EQ(load_text_file(write("e.orx", ends).c_str(), read), 1);
        EXPECT_EQ(std::string(read.data(), read.size() - 1), ends) << cr_at;
    }
}

TEST_F(SceneTextFile, MissingFileIsReported) {
    LogCapture capture;
    debug_level = 3;
    std::vector<char> text;
    std::string path = (dir / "none.orx").string();
    EXPECT_EQ(load_text_file(path.c_str(), text), 0);
    EXPECT_EQ(capture.status(), "Error reading file: " + path + ": No such file or directory\n");
}

TEST_F(SceneTextFile, LinesThatFillTheBufferExactlyAreNotCut) {
    // Nine characters and the NUL fill the 10-byte buffer. The first line's end no longer fits,
    // yet it is consumed and the line is not cut; the second line has more text, so it is cut and
    // "yz\n" comes with the next call.
    std::string full(9, 'x');
    std::FILE* f = std::fopen(write("l.obj", full + "\r\n" + full + "yz\nend").c_str(), "r");
    ASSERT_NE(f, nullptr);
    TextReader reader(f);
    char buf[10];
    bool cut;
    const struct {
        const char* text;
        bool cut;
    } expected[] = {{"xxxxxxxxx", false}, {"xxxxxxxxx", true}, {"yz\n", false}, {"end", false}};
    for (const auto& e : expected) {
        EXPECT_EQ(read_text_line(reader, buf, sizeof buf, cut), std::strlen(e.text));
        EXPECT_STREQ(buf, e.text);
        EXPECT_EQ(cut, e.cut) << e.text;
    }
    // A length of 0 marks the end of the file.
    EXPECT_EQ(read_text_line(reader, buf, sizeof buf, cut), 0u);
    std::fclose(f);
}

}  // namespace
