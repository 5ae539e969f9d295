#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scene_io/numbers.h"
#include "scene_io/text_file.h"
#include "scene_io/words.h"
#include "scene_io_fixture.h"
#include "support/log_capture.h"

namespace {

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
    for (const auto& c : cases) EXPECT_FLOAT_EQ(read_decimal_float(c.word), c.value) << c.word;
}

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
    EXPECT_EQ(split_next(" \t\n", cursor), nullptr);
}

TEST(SceneText, NulBytesAreOrdinaryCharacters) {
    char text[] = "a\0b c\nd";
    SplitCursor cursor;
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
    EXPECT_EQ(std::string(text.data(), text.size()), std::string("a\nb\rc\r\n\0", 8));
}

TEST_F(SceneTextFile, MissingFileIsReported) {
    LogCapture capture;
    debug_level = 3;
    std::vector<char> text;
    std::string path = (dir / "none.orx").string();
    EXPECT_EQ(load_text_file(path.c_str(), text), 0);
    EXPECT_EQ(capture.status(), "Error reading file: " + path + "\n");
}

TEST_F(SceneTextFile, LinesThatFillTheBufferExactlyAreNotCut) {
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
    EXPECT_EQ(read_text_line(reader, buf, sizeof buf, cut), 0u);
    std::fclose(f);
}

}  // namespace
