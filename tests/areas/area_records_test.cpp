#include "areas/area_records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char Canary = '\x5A';
constexpr size_t CanarySize = 4;

// Runs a conversion on a field held between canary bytes and gives the field's
// bytes afterwards; fails when a canary changed.
template <class Conversion>
std::string Convert(Conversion conversion, const std::string& field) {
    std::string buffer = std::string(CanarySize, Canary) + field + std::string(CanarySize, Canary);
    conversion(buffer.data() + CanarySize, field.size());
    EXPECT_EQ(buffer.substr(0, CanarySize), std::string(CanarySize, Canary)) << "before the field";
    EXPECT_EQ(buffer.substr(CanarySize + field.size()), std::string(CanarySize, Canary))
        << "after the field";
    return buffer.substr(CanarySize, field.size());
}

struct Case {
    const char* name;
    std::string field;
    std::string expected;
};

TEST(LengthPrefixedStrings, ToZeroTerminated) {
    using namespace std::string_literals;
    const Case cases[] = {
        {"empty", "\x00xyz"s, "\x00xyz"s},
        {"three characters, rest kept",
         "\x03"
         "ABCxy"s,
         "ABC\x00xy"s},
        {"full field",
         "\x04"
         "ABCD"s,
         "ABCD\x00"s},
        {"length beyond the field",
         "\xFF"
         "ABCD"s,
         "ABCD\x00"s},
        {"zero inside the characters",
         "\x04"
         "AB\x00"
         "Dz"s,
         "AB\x00"
         "D\x00z"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(ToZeroTerminated, c.field), c.expected) << c.name;
    }
}

TEST(LengthPrefixedStrings, ToLengthPrefixed) {
    using namespace std::string_literals;
    const Case cases[] = {
        {"empty", "\x00xyz"s, "\x00xyz"s},
        {"five characters, rest kept", "ABCDE\x00xyz"s,
         "\x05"
         "ABCDExyz"s},
        {"capacity then zero", "ABCD\x00"s,
         "\x04"
         "ABCD"s},
        {"no zero byte: cut to the capacity", "ABCDE"s,
         "\x04"
         "ABCD"s},
        {"one character", "Q\x00\x00"s, "\x01Q\x00"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(ToLengthPrefixed, c.field), c.expected) << c.name;
    }
}

TEST(LengthPrefixedStrings, RoundTripOverEveryLength) {
    for (size_t length = 0; length <= DirectoryMaxLength; ++length) {
        std::string text(length, 'a');
        for (size_t i = 0; i < length; ++i) {
            text[i] = static_cast<char>('A' + i % 26);
        }
        std::string field = text + std::string(DirectoryFieldSize - length, '\0');
        std::string prefixed = Convert(ToLengthPrefixed, field);
        EXPECT_EQ(static_cast<unsigned char>(prefixed[0]), length);
        EXPECT_EQ(prefixed.substr(1, length), text);
        std::string back = Convert(ToZeroTerminated, prefixed);
        EXPECT_EQ(std::string(back.c_str()), text) << "length " << length;
    }
}

// The one reading of a text field: its length byte counts the characters,
// cut to the field's capacity and at the first zero byte among them.
TEST(LengthPrefixedStrings, TheTextOfAField) {
    const Case cases[] = {
        {"empty", std::string("\0abc", 4), ""},
        {"whole", std::string("\3abc", 4), "abc"},
        {"shorter than the field", std::string("\2abc", 4), "ab"},
        {"length beyond the capacity",
         std::string("\x09"
                     "abc",
                     4),
         "abc"},
        {"cut at a zero byte", std::string("\3a\0c", 4), "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LengthPrefixedText(c.field.data(), c.field.size()), c.expected);
    }
}

}  // namespace
