// A directory's names as the DOS paths keep them: the same answers as the
// case-blind pick over the names themselves, through additions, removals
// and the growth of the table.
#include "platform/name_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/ascii.h"

namespace {

TEST(NameListing, PicksAsTheCaseBlindPickOfItsNames) {
    // Names of few letters in either case, so that folded forms are shared.
    std::mt19937 random(26);
    auto name = [&random] {
        std::string text;
        for (size_t i = 0, length = 1 + random() % 3; i < length; ++i) {
            const char letter = static_cast<char>('a' + random() % 3);
            text += random() % 2 == 0 ? letter : AsciiUpper(letter);
        }
        return text + (random() % 4 == 0 ? ".JHR" : "");
    };
    NameListing listing;
    std::vector<std::string> names;
    for (int step = 0; step < 20000; ++step) {
        const std::string chosen = name();
        if (random() % 3 == 0) {
            listing.Remove(chosen);
            names.erase(std::remove(names.begin(), names.end(), chosen), names.end());
        } else {
            ASSERT_TRUE(listing.Add(chosen));
            if (std::find(names.begin(), names.end(), chosen) == names.end()) {
                names.push_back(chosen);
            }
        }
        const std::string asked = name();
        ASSERT_EQ(listing.Pick(asked), CaseBlindPick(names, asked))
            << "step " << step << ", asked '" << asked << "'";
    }
    listing.Clear();
    EXPECT_EQ(listing.Pick("a"), "");
    EXPECT_EQ(listing.Bytes(), 0u);
}

// Names enough to fill many blocks and grow the table many times, every
// third removed: each is found, in another case too, and none removed is.
TEST(NameListing, KeepsManyNamesAcrossItsBlocks) {
    NameListing listing;
    auto name = [](int i) {
        return "Base" + std::to_string(i) + std::string(static_cast<size_t>(i % 40), 'x') + ".jhr";
    };
    constexpr int Count = 50000;
    for (int i = 0; i < Count; ++i) {
        ASSERT_TRUE(listing.Add(name(i)));
    }
    EXPECT_GT(listing.Bytes(), 10 * NameListing::BlockSize);
    for (int i = 0; i < Count; i += 3) {
        listing.Remove(name(i));
    }
    for (int i = 0; i < Count; ++i) {
        const std::string expected = i % 3 == 0 ? "" : name(i);
        ASSERT_EQ(listing.Pick(name(i)), expected) << i;
        ASSERT_EQ(listing.Pick(AsciiUpperCopy(name(i))), expected) << i;
    }
    EXPECT_FALSE(listing.Add(std::string(NameListing::BlockSize, 'n')));
}

}  // namespace
