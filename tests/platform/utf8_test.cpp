// The one UTF-8 decoder: well-formed sequences at the edges of each length,
// and every form the standard calls ill-formed refused.
#include "host/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, SequencesAreTakenWholeOrNotAtAll) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        char32_t character;  // with valid
    };
    const Case cases[] = {
        {"ASCII", "A", true, U'A'},
        {"lowest two-byte", "\xC2\x80", true, 0x80},
        {"highest two-byte", "\xDF\xBF", true, 0x7FF},
        {"lowest three-byte", "\xE0\xA0\x80", true, 0x800},
        {"last before the surrogates", "\xED\x9F\xBF", true, 0xD7FF},
        {"highest three-byte", "\xEF\xBF\xBF", true, 0xFFFF},
        {"lowest four-byte", "\xF0\x90\x80\x80", true, 0x10000},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, 0x10FFFF},
        {"overlong two-byte C0", "\xC0\x80", false, 0},
        {"overlong two-byte C1", "\xC1\xBF", false, 0},
        {"overlong three-byte", "\xE0\x9F\xBF", false, 0},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", false, 0},
        {"first surrogate", "\xED\xA0\x80", false, 0},
        {"last surrogate", "\xED\xBF\xBF", false, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, 0},
        {"lead F5", "\xF5\x80\x80\x80", false, 0},
        {"lead FF", "\xFF", false, 0},
        {"stray continuation", "\x80", false, 0},
        {"cut by the end", "\xE2\x82", false, 0},
        {"broken by ASCII", "\xE2\x82\x41", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "x" + c.bytes;
        size_t at = 1;
        char32_t character = 0;
        EXPECT_EQ(Utf8DecodeAt(text, &at, &character), c.valid);
        if (c.valid) {
            EXPECT_EQ(character, c.character);
            EXPECT_EQ(at, text.size());
        } else {
            EXPECT_EQ(at, 1u);
        }
    }
}

// Fed a byte at a time, a byte that breaks a sequence is not taken: it starts
// afresh, so the A after a cut lead is still read.
TEST(Utf8, TheByteThatBreaksASequenceStartsAfresh) {
    Utf8Decoder decoder{};
    char32_t character = 0;
    EXPECT_EQ(Utf8Feed(decoder, 0xE2, &character), Utf8Step::More);
    EXPECT_EQ(Utf8Feed(decoder, 0x82, &character), Utf8Step::More);
    EXPECT_EQ(Utf8Feed(decoder, 'A', &character), Utf8Step::Broken);
    EXPECT_EQ(Utf8Feed(decoder, 'A', &character), Utf8Step::Character);
    EXPECT_EQ(character, U'A');
    EXPECT_EQ(Utf8Feed(decoder, 0x80, &character), Utf8Step::Invalid);
    EXPECT_EQ(Utf8Width("a\xC3\xA9\xE2\x82\xAC"), 3u);
}

}  // namespace
