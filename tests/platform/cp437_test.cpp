#include "host/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Utf8(uint8_t byte) {
    char out[4];
    return std::string(out, Cp437ToUtf8(byte, out));
}

TEST(Cp437, KnownGlyphs) {
    struct {
        uint8_t byte;
        const char* utf8;
    } const cases[] = {
        {0x00, " "},      {0x01, "\u263A"}, {0x0D, "\u266A"}, {0x1A, "\u2192"}, {0x1B, "\u2190"},
        {0x1F, "\u25BC"}, {0x41, "A"},      {0x7E, "~"},      {0x7F, "\u2302"}, {0x80, "\u00C7"},
        {0xB3, "\u2502"}, {0xC3, "\u251C"}, {0xC4, "\u2500"}, {0xCD, "\u2550"}, {0xDA, "\u250C"},
        {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8(c.byte), c.utf8) << "byte " << int(c.byte);
    }
}

TEST(Cp437, EveryByteIsAPrintableGlyphOfItsOwn) {
    std::set<char32_t> seen;
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t cp = Cp437ToUnicode[byte];
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << byte;
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << byte << " repeats a glyph";
        // The UTF-8 form decodes back to the code point.
        const std::string s = Utf8(static_cast<uint8_t>(byte));
        char32_t decoded = 0;
        if (s.size() == 1) {
            decoded = static_cast<unsigned char>(s[0]);
        } else if (s.size() == 2) {
            decoded = (static_cast<unsigned char>(s[0]) & 0x1Fu) << 6 |
                      (static_cast<unsigned char>(s[1]) & 0x3Fu);
        } else {
            decoded = (static_cast<unsigned char>(s[0]) & 0x0Fu) << 12 |
                      (static_cast<unsigned char>(s[1]) & 0x3Fu) << 6 |
                      (static_cast<unsigned char>(s[2]) & 0x3Fu);
        }
        EXPECT_EQ(decoded, cp) << "byte " << byte;
    }
}

}  // namespace
