// The set of tags export and areafix keep: told apart without regard to case,
// tags that begin alike kept apart, and every tag still found after the table
// has grown many times.
#include <gtest/gtest.h>

#include <string>

#include "tools/zovekcfg/tag_set.h"

namespace {

TEST(TagSet, EachTagOnceWithoutRegardToCaseAcrossGrowth) {
    TagSet set;
    constexpr int Tags = 5000;  // the table grows from 1,024 slots several times
    for (int i = 0; i < Tags; ++i) {
        const std::string tag = "ECHO" + std::to_string(i);
        EXPECT_FALSE(set.Contains(tag)) << tag;
        EXPECT_TRUE(set.Insert(tag)) << tag;
    }
    for (int i = 0; i < Tags; ++i) {
        const std::string lower = "echo" + std::to_string(i);
        EXPECT_TRUE(set.Contains(lower)) << lower;
        EXPECT_FALSE(set.Insert(lower)) << lower;
    }
    // ECHO1, ECHO12 and ECHO123 stand side by side in the set's block.
    EXPECT_FALSE(set.Contains("ECHO"));
    EXPECT_FALSE(set.Contains("ECHO12345"));
    EXPECT_TRUE(set.Insert("ECHO"));
    EXPECT_FALSE(set.Contains(""));
    EXPECT_TRUE(set.Insert(""));
    EXPECT_FALSE(set.Insert(""));
}

}  // namespace
