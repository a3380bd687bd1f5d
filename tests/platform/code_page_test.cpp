#include "host/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "host/cp437.h"

namespace {

CodePage Opened(int number) {
    CodePage page{};
    std::string problem;
    EXPECT_TRUE(OpenCodePage(number, &page, &problem)) << number << ": " << problem;
    return page;
}

std::string Utf8Of(const CodePage& page, uint8_t byte) {
    char out[4];
    return std::string(out, CodePageToUtf8(page, byte, out));
}

TEST(CodePage, ZeroAndCodePage437AreThePcsGlyphs) {
    const CodePage zero{};
    const CodePage opened = Opened(437);
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<uint8_t>(byte);
        EXPECT_EQ(CodePageCharacter(zero, b), Cp437ToUnicode[byte]) << byte;
        EXPECT_EQ(CodePageCharacter(opened, b), Cp437ToUnicode[byte]) << byte;
    }
    EXPECT_EQ(CodePageNumber(zero), 437);
}

TEST(CodePage, TheUpperHalfFromTheCLibraryTheControlGlyphsThePcs) {
    const CodePage cp866 = Opened(866);
    const CodePage cp850 = Opened(850);
    struct {
        const CodePage& page;
        uint8_t byte;
        const char* utf8;
    } const cases[] = {
        {cp866, 0x80, "\u0410"}, {cp866, 0x9F, "\u042F"}, {cp866, 0xA0, "\u0430"},
        {cp866, 0xE0, "\u0440"}, {cp866, 0xF0, "\u0401"}, {cp866, 0xB3, "\u2502"},
        {cp866, 0x41, "A"},      {cp866, 0x01, "\u263A"}, {cp866, 0x7F, "\u2302"},
        {cp850, 0x9B, "\u00F8"}, {cp850, 0x82, "\u00E9"}, {cp850, 0xD5, "\u0131"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8Of(c.page, c.byte), c.utf8)
            << CodePageNumber(c.page) << " byte " << int(c.byte);
        EXPECT_EQ(CodePageByte(c.page, CodePageCharacter(c.page, c.byte)), c.byte)
            << CodePageNumber(c.page) << " byte " << int(c.byte);
    }
}

TEST(CodePage, ACharacterTheCodePageLacksHasNoByte) {
    const CodePage cp866 = Opened(866);
    EXPECT_EQ(CodePageByte(cp866, U'\u00E9'), -1);  // é: in 437 and 850, not in 866
    EXPECT_EQ(CodePageByte(CodePage{}, U'\u00E9'), 0x82);
    EXPECT_EQ(CodePageByte(CodePage{}, U'\u042F'), -1);
    EXPECT_EQ(CodePageByte(cp866, U'\u20AC'), -1);
    EXPECT_EQ(CodePageByte(cp866, U'z'), 'z');
}

TEST(CodePage, OnlyTheCLibrarysOneByteCodePagesThatKeepAsciiOpen) {
    struct {
        int number;
        const char* problem;
    } const cases[] = {
        {9999, "code page 9999 is not one the C library knows"},
        {500, "code page 500 is not a DOS code page (one byte a character, ASCII as it is)"},
    };
    for (const auto& c : cases) {
        CodePage page = Opened(866);
        std::string problem;
        EXPECT_FALSE(OpenCodePage(c.number, &page, &problem)) << c.number;
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(CodePageNumber(page), 866) << "left as it was";
    }
}

TEST(CodePage, NumbersAsZovekIniWritesThem) {
    struct {
        const char* text;
        int number;
    } const cases[] = {
        {"866", 866}, {"CP866", 866}, {"cp850", 850}, {"437", 437},  {"", 0},       {"cp", 0},
        {"utf-8", 0}, {"86a", 0},     {"0", 0},       {"123456", 0}, {"cp 866", 0}, {"-866", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodePageNumberOf(c.text), c.number) << c.text;
    }
}

}  // namespace
