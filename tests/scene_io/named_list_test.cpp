/*
 * Exercises a list that holds item pointers and optional names under the same index: adding
 * returns the index or -1, finding goes by the beginning of a name, and clearing makes the list
 * ready for reuse. The items are locals of the tests, so the list must not free them.
 */
#include "scene_io/named_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NamedList, GrowingKeepsIndicesAndNames) {
    int items[11];
    NamedList<int> list(10, true);
    for (int i = 0; i < 11; ++i) {
        std::string name = "item" + std::to_string(i);
        // The name string ends with each round, so the list has to keep a copy. Odd items get no
        // name.
        EXPECT_EQ(named_list_add(list, &items[i], i % 2 ? nullptr : name.c_str()), i);
    }
    // The eleventh add found all 10 places taken.
    EXPECT_EQ(list.capacity, 20);
    EXPECT_EQ(list.count(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(list.items[i], &items[i]);
        EXPECT_EQ(list.names[i].has_value(), i % 2 == 0);
    }
    EXPECT_EQ(*list.names[10], "item10");
}

TEST(NamedList, FullListThatMayNotGrowRefuses) {
    int a, b;
    NamedList<int> list(1, false);
    EXPECT_EQ(named_list_add(list, &a), 0);
    EXPECT_EQ(named_list_add(list, &b, "b"), -1);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.capacity, 1);
}

TEST(NamedList, FindMatchesTheFirstNameBeginningWithTheWord) {
    int a, b, c;
    NamedList<int> list;
    EXPECT_EQ(named_list_find(list, "red"), -1);
    named_list_add(list, &a);  // no name: never matches
    named_list_add(list, &b, "redish");
    named_list_add(list, &c, "red");
    // "redish" at index 1 comes before the exact "red" at 2 and wins.
    EXPECT_EQ(named_list_find(list, "red"), 1);
    EXPECT_EQ(named_list_find(list, "redi"), 1);
    EXPECT_EQ(named_list_find(list, "reddish"), -1);
    EXPECT_EQ(named_list_find(list, "blue"), -1);
}

TEST(NamedList, ClearEmptiesAndKeepsCapacity) {
    int a;
    NamedList<int> list(2, false);
    named_list_add(list, &a, "a");
    named_list_add(list, &a, "b");
    named_list_clear(list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(named_list_find(list, "a"), -1);
    EXPECT_EQ(named_list_add(list, &a, "c"), 0);
    EXPECT_EQ(named_list_add(list, &a), 1);
}

}  // namespace
