// The compiled selection against the pattern-by-pattern match it replaces:
// every pattern of a small alphabet, alone and in sets, on every tag of a
// small alphabet.
#include "echoes/tag_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Every string over alphabet of at most maxLength characters, the empty one too.
std::vector<std::string> AllStrings(const std::string& alphabet, size_t maxLength) {
    std::vector<std::string> strings = {""};
    for (size_t from = 0; from < strings.size(); ++from) {
        if (strings[from].size() == maxLength) {
            continue;
        }
        for (const char c : alphabet) {
            strings.push_back(strings[from] + c);
        }
    }
    return strings;
}

bool AnyMatches(const std::vector<std::string>& patterns, const std::string& tag) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
        return TagMatchesPattern(pattern, tag.c_str());
    });
}

TEST(PatternSet, MatchesAsEachPatternAloneDoes) {
    // Letters in both cases, a byte beyond ASCII, and the two wildcards.
    const std::vector<std::string> patterns = AllStrings("aB?*", 4);
    const std::vector<std::string> tags = AllStrings("Abc\x8E", 4);
    for (const std::string& pattern : patterns) {
        const PatternSet alone({pattern});
        for (const std::string& tag : tags) {
            ASSERT_EQ(alone.Matches(tag.c_str()), TagMatchesPattern(pattern, tag.c_str()))
                << "pattern '" << pattern << "', tag '" << tag << "'";
        }
    }
    // Sets that share beginnings, and sets of many.
    std::mt19937 random(27);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> chosen(1 + random() % (round < 200 ? 6 : 60));
        for (std::string& pattern : chosen) {
            pattern = patterns[random() % patterns.size()];
        }
        const PatternSet set(chosen);
        for (const std::string& tag : tags) {
            ASSERT_EQ(set.Matches(tag.c_str()), AnyMatches(chosen, tag))
                << "tag '" << tag << "', " << chosen.size() << " patterns, the first '" << chosen[0]
                << "'";
        }
    }
}

// The selection compiled from [select] says what the patterns say one by one.
TEST(PatternSet, CompiledSelectionAgreesWithThePatterns) {
    SelectPatterns patterns;
    patterns.only = {"FIDO*", "LINUX_?", "*.ADS", "Z*Z"};
    patterns.except = {"*TEST*", "FIDO.X"};
    const TagSelection selection{patterns.only, patterns.except, nullptr, nullptr};
    const TagSelection compiled = CompileSelection(patterns);
    ASSERT_NE(compiled.compiledOnly, nullptr);
    for (const char* tag : {"FIDONEWS", "fido.x", "FIDO.TESTING", "LINUX_A", "LINUX_AB", "SALE.ADS",
                            "ZOOZ", "ZOO", "", "OTHER"}) {
        EXPECT_EQ(IsTagSelected(compiled, tag), IsTagSelected(selection, tag)) << tag;
    }
}

}  // namespace
