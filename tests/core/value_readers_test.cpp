/*
 * Runs the readers for integers, floats, vectors and matrices over tables of good and bad text and
 * checks both the result and what the target holds afterwards. A failed integer or float read
 * leaves its target alone, while a failed vector or matrix read can leave part of the values
 * stored, so callers have to go by the result. The vector and matrix readers are handed writable
 * text, so the tests give them arrays or copies.
 */
#include "core/value_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct IntCase {
    const char* text;
    bool ok;
    int32_t value;  // the target afterwards; 99 where it must be left alone
};

// Blanks are accepted before the number but not after it. Values out of range are refused, not
// clamped: 2147483648 is one above the largest int32_t, and the 20-digit number does not fit 64
// bits either.
TEST(ValueReaders, ReadIntTakesWholeTokensOnly) {
    const IntCase cases[] = {
        {"1", true, 1},          {"  -7", true, -7},       {"+3", true, 3},
        {"8x", false, 99},       {"", false, 99},          {" ", false, 99},
        {"1.5", false, 99},      {"1 ", false, 99},        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 99}, {"99999999999999999999", false, 99},
    };
    for (const IntCase& c : cases) {
        int32_t v = 99;
        EXPECT_EQ(read_int(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
}

struct FloatCase {
    const char* text;
    bool ok;
    float value;
};

// Too large and too small are treated differently: 1e300 and -1e39 exceed a float and are refused,
// while 1e-50 is accepted and becomes 0. A target still at 9 was left alone.
TEST(ValueReaders, ReadFloatTakesWholeFiniteNumbers) {
    const FloatCase cases[] = {
        {"0.5", true, 0.5f}, {" -2e3", true, -2000.0f}, {".25", true, 0.25f},
        {"8x", false, 9.0f}, {"", false, 9.0f},         {"0.5 ", false, 9.0f},
        {"nan", false, 9.0f}, {"inf", false, 9.0f},     {"1e300", false, 9.0f},
        {"-1e39", false, 9.0f}, {"1.", true, 1.0f},      {"+1.5e+1", true, 15.0f},
        // Decimal forms only, as the scene files read them.
        {"0x1p3", false, 9.0f}, {"0x10", false, 9.0f},  {"infinity", false, 9.0f},
        {"-INF", false, 9.0f},  {"1e", false, 9.0f},    {".", false, 9.0f},
        {"1e-50", true, 0.0f},
    };
    for (const FloatCase& c : cases) {
        float v = 9.0f;
        EXPECT_EQ(read_float(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
    float z = 9.0f;
    EXPECT_TRUE(read_float("-0", z));
    // -0 compares equal to 0, so the sign bit has to be checked separately.
    EXPECT_TRUE(z == 0.0f && std::signbit(z));
}

struct VectorCase {
    const char* text;
    bool ok;
    Vec3 value;  // from a target of (7, 8, 9)
};

// Braces, commas and blanks all separate, and a run of them counts as one, so "{-1.5,,2e1}}}3"
// gives -1.5, 20 and 3. In "{0,0,x}" the first two are stored before the third fails, which leaves
// its 9.
TEST(ValueReaders, ReadVector3StoresComponentsAsTheyRead) {
    const VectorCase cases[] = {
        {"{1,2,3}", true, {1, 2, 3}},
        {"1 2 3", true, {1, 2, 3}},
        {"{ 1, 2, 3 }", true, {1, 2, 3}},
        {"{-1.5,,2e1}}}3", true, {-1.5f, 20, 3}},
        {"{0,0,x}", false, {0, 0, 9}},
        {"{1,2}", false, {1, 2, 9}},
        {"{", false, {7, 8, 9}},
        {"", false, {7, 8, 9}},
    };
    for (const VectorCase& c : cases) {
        std::string text = c.text;
        Vec3 v{7, 8, 9};
        EXPECT_EQ(read_vector3(text.data(), v), c.ok) << c.text;
        EXPECT_TRUE(v == c.value) << c.text << " -> " << v.x << ' ' << v.y << ' ' << v.z;
    }
    // The text is split in place: what is left at its start is the first component.
    char text[] = "{1,2,3}";
    Vec3 v;
    read_vector3(text, v);
    EXPECT_STREQ(text, "{1");
}

TEST(ValueReaders, ReadMatrixReadsColumnsRowsAndElements) {
    char identity[] = "3,3,{1,0,0,0,1,0,0,0,1}";
    Matrix m;
    ASSERT_TRUE(read_matrix(identity, m));
    EXPECT_EQ(m.columns, 3);
    EXPECT_EQ(m.rows, 3);
    EXPECT_EQ(m.count, 9);
    EXPECT_EQ(m.values, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    // Line breaks and blanks may stand before an element.
    char lines[] = "2,2,{ 0.5,-1,\n2,\r\n3}";
    ASSERT_TRUE(read_matrix(lines, m));
    EXPECT_EQ(m.values, (std::vector<float>{0.5f, -1, 2, 3}));

    // The matrix still holds four values from the read above, which an empty one has to clear.
    char empty[] = "0,0";
    ASSERT_TRUE(read_matrix(empty, m));
    EXPECT_EQ(m.count, 0);
    EXPECT_TRUE(m.values.empty());
}

TEST(ValueReaders, ReadMatrixLeavesTheTextAfterTheLastElement) {
    char text[] = "1,1,{1},200,0.5";
    Matrix m;
    char* rest = nullptr;
    ASSERT_TRUE(read_matrix(text, m, &rest));
    // The rest begins right after the closing brace, comma included, so a caller can go on to
    // further arguments.
    EXPECT_STREQ(rest, ",200,0.5");
}

// The product of the counts needs more than 32 bits: 2147483647 squared would wrap to 1 there and
// match the single element given.
TEST(ValueReaders, ReadMatrixRejectsBadCountsBeforeAllocating) {
    const char* bad_counts[] = {
        "x,3,{1,2,3}", "3,-1,{1}", "-2,2,{1,2,3,4}", "3", "3,", ",", "",
        "2,2x,{1,2,3,4}", "100000,100000,{1}", "2147483647,2147483647,{1}",
    };
    for (const char* c : bad_counts) {
        std::string text = c;
        Matrix m;
        EXPECT_FALSE(read_matrix(text.data(), m)) << c;
        EXPECT_EQ(m.count, 0) << c;
        EXPECT_TRUE(m.values.empty()) << c;
    }
}

// With good counts the values get their full size before the elements are read, so the ones before
// the bad element stay. The last text fails on the blank after the 4.
TEST(ValueReaders, ReadMatrixKeepsTheValuesOfAFailedElementRead) {
    const char* bad_elements[] = {"2,2,{1,2,3}", "2,2,{1,2,3,x}", "2,2,{1,2,3,4 }"};
    for (const char* c : bad_elements) {
        std::string text = c;
        Matrix m;
        EXPECT_FALSE(read_matrix(text.data(), m)) << c;
        EXPECT_EQ(m.count, 4) << c;
        ASSERT_EQ(m.values.size(), 4u) << c;
        EXPECT_EQ(m.values[2], 3.0f) << c;
    }
}

}  // namespace
