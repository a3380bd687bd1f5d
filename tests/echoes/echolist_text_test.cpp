// The echolist's text: how auto judges it, UTF-8 read into code page 437
// entries, a pipe judged without losing a byte, and a line longer than 1 MiB.
#include "echoes/echolist_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "echoes/echo_entry.h"
#include "echoes/opening.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/support/fixtures.h"

namespace {

struct Read {
    std::string tag;
    std::string description;
    bool outside;
    std::string wholeTag{};  // compared only where a case gives it
    std::string listTag{};
    std::string listDescription{};
};

struct Reading {
    EcholistText text;
    std::vector<Read> entries;
    bool lineTooLong;
};

// Every entry of a stream, read as the run reads it.
Reading ReadStream(DosFile* file, EcholistEncoding encoding) {
    Reading reading{DecideEcholistText(file, encoding), {}, false};
    Echolist echolist(file, reading.text);
    EchoEntry entry{};
    while (ReadEchoEntry(echolist, entry) && reading.entries.size() < 100) {
        reading.entries.push_back({entry.tag, entry.description, entry.tagOutsideCodePage,
                                   entry.wholeTag, entry.listTag, entry.listDescription});
    }
    reading.lineTooLong = echolist.lineTooLong;
    return reading;
}

Reading ReadEcholist(const std::string& bytes, EcholistEncoding encoding) {
    ResetPc();
    const std::string dir = MakeTempDir("text");
    const std::string path = dir + "ECHOES.NA";
    WriteFile(path, bytes);
    DosFile* file = DosOpen(path.c_str(), "rt");
    EXPECT_NE(file, nullptr);
    Reading reading{};
    if (file != nullptr) {
        reading = ReadStream(file, encoding);
        DosClose(file);
    }
    RemoveTree(dir);
    return reading;
}

const char* Name(EcholistText text) {
    return text == EcholistText::Utf8 ? "utf-8" : "cp437";
}

TEST(EcholistText, AutoReadsUtf8OnlyWhenTheWholeTextIsUtf8BeyondAscii) {
    const std::string cafe = "Caf\xC3\xA9";  // "Café"
    struct Case {
        const char* name;
        std::string bytes;
        EcholistText text;
    };
    const Case cases[] = {
        {"ASCII only", "ECHO plain text\n", EcholistText::Cp437},
        {"UTF-8 beyond ASCII", "ECHO " + cafe + "\n", EcholistText::Utf8},
        {"code page 437 bytes", "ECHO Caf\x82\n", EcholistText::Cp437},
        {"UTF-8 but one byte, far down",
         "ECHO " + cafe + "\n" + std::string(200000, ' ') + "\nLAST \xE9t\xE9\n",
         EcholistText::Cp437},
        {"a sequence cut by the end of the file", "ECHO " + cafe + "\xE2\x82", EcholistText::Cp437},
        {"what follows a Ctrl-Z is not judged", "ECHO " + cafe + "\n\x1A\xFF\xFE",
         EcholistText::Utf8},
        {"CR LF line ends", "ECHO " + cafe + "\r\nNEXT x\r\n", EcholistText::Utf8},
        // The bounds of each sequence length, and the forms that are not UTF-8.
        {"U+0080, U+07FF, U+0800, U+FFFF, U+10000, U+10FFFF",
         "X \xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\n",
         EcholistText::Utf8},
        {"overlong two bytes", "X " + cafe + "\xC1\xBF\n", EcholistText::Cp437},
        {"overlong three bytes", "X " + cafe + "\xE0\x9F\xBF\n", EcholistText::Cp437},
        {"a surrogate", "X " + cafe + "\xED\xA0\x80\n", EcholistText::Cp437},
        {"beyond U+10FFFF", "X " + cafe + "\xF4\x90\x80\x80\n", EcholistText::Cp437},
        {"a lone continuation byte", "X " + cafe + "\x80\n", EcholistText::Cp437},
        {"a sequence broken by a blank", "X " + cafe + "\xE2\x82 \n", EcholistText::Cp437},
    };
    for (const Case& c : cases) {
        const Reading reading = ReadEcholist(c.bytes, EcholistEncoding::Auto);
        EXPECT_STREQ(Name(reading.text), Name(c.text)) << c.name;
        // The judging pass leaves the echolist at its start.
        ASSERT_FALSE(reading.entries.empty()) << c.name;
        EXPECT_EQ(reading.entries[0].tag, c.bytes.substr(0, c.bytes.find(' '))) << c.name;
    }
    // Forced, the encoding is taken as it is given.
    EXPECT_EQ(ReadEcholist("ECHO plain\n", EcholistEncoding::Utf8).text, EcholistText::Utf8);
    EXPECT_EQ(ReadEcholist("ECHO " + cafe + "\n", EcholistEncoding::InCodePage).text,
              EcholistText::Cp437);
}

TEST(EcholistText, Utf8CharactersBecomeTheirCodePage437Bytes) {
    const std::string e39(39, 'e');
    std::string eAcute39;
    for (int i = 0; i < 39; ++i) {
        eAcute39 += "\xC3\xA9";
    }
    struct Case {
        const char* name;
        std::string bytes;
        EcholistEncoding encoding;
        std::vector<Read> expected;
    };
    const Case cases[] = {
        {"letters, and a dash code page 437 lacks",
         "GRUSS Caf\xC3\xA9 \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F"
         "e\n",
         EcholistEncoding::Auto,
         {{"GRUSS",
           "Caf\x82 ? Gr\x81\xE1"
           "e",
           false}}},
        // The glyphs of the control bytes are those bytes; "→" (1Ah) ends
        // nothing, "○" (09h) and "◙" (0Ah) are no blank and no line end.
        {"glyphs of the control bytes",
         "\xE2\x98\xBA"
         "SMILE \xE2\x86\x92 on \xE2\x97\x8B\xE2\x97\x99\n"
         "NEXT n\n",
         EcholistEncoding::Auto,
         {{"\x01SMILE", "\x1A on \x09\x0A", false}, {"NEXT", "n", false}}},
        {"the house glyph is 7Fh, the no-break space FFh",
         "\xE2\x8C\x82 \xC2\xA0x\xC2\xA0\n",
         EcholistEncoding::Auto,
         {{"\x7F", "\xFFx\xFF", false}}},
        {"a tag with a character code page 437 lacks",
         "CAF\xE2\x82\xAC euro\nOK \xC3\xA9\n",
         EcholistEncoding::Auto,
         {{"CAF?", "euro", true}, {"OK", "\x82", false}}},
        {"... counted even in the part of the tag that is cut off, which the whole tag keeps",
         e39 + "\xE2\x82\xAC desc\n",
         EcholistEncoding::Utf8,
         {{e39, "desc", true, e39 + "?"}}},
        {"lengths count characters: a tag of 39, a rest of 99",
         eAcute39 + "\xC3\xA9\xC3\xA9 " +
             [] {
                 std::string rest;
                 for (int i = 0; i < 120; ++i) {
                     rest += "\xC3\xBC";
                 }
                 return rest;
             }() +
             "\nNEXT n\n",
         EcholistEncoding::Auto,
         {{std::string(39, '\x82'), std::string(98, '\x81'), false, std::string(41, '\x82')},
          {"NEXT", "n", false}}},
        {"a byte order mark before the first tag is dropped",
         "\xEF\xBB\xBF"
         "FIRST \xC3\xA9\n",
         EcholistEncoding::Auto,
         {{"FIRST", "\x82", false}}},
        {"forced UTF-8: a byte that is not UTF-8 is a '?'",
         "BAD\xFF x\xE2\x82y\n",
         EcholistEncoding::Utf8,
         {{"BAD?", "x?y", true}}},
        {"forced code page 437: the bytes as they are",
         "CAF\xC3\xA9 x\n",
         EcholistEncoding::InCodePage,
         {{"CAF\xC3\xA9", "x", false}}},
    };
    for (const Case& c : cases) {
        const Reading reading = ReadEcholist(c.bytes, c.encoding);
        ASSERT_EQ(reading.entries.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(reading.entries[i].tag, c.expected[i].tag) << c.name << " entry " << i;
            EXPECT_EQ(reading.entries[i].description, c.expected[i].description)
                << c.name << " entry " << i;
            EXPECT_EQ(reading.entries[i].outside, c.expected[i].outside)
                << c.name << " entry " << i;
            if (!c.expected[i].wholeTag.empty()) {
                EXPECT_EQ(reading.entries[i].wholeTag, c.expected[i].wholeTag)
                    << c.name << " entry " << i;
            }
        }
    }
}

// A FIFO cannot be read twice: it is judged by what its first read gives,
// and every entry is still read.
// The journal's tag and description are the echolist's own bytes, whole:
// UTF-8 as the list has it (a sequence that is no character too), the
// description past the 99 characters the record reads, its blanks trimmed
// at both ends and cut at a zero byte; code page 437 as it is. A byte order
// mark is no part of the first tag.
TEST(EcholistText, TheWholeTagAndDescriptionInTheListsOwnBytes) {
    const std::string eAcute = "\xC3\xA9";
    const std::string longRest = "Long " + std::string(120, 'd') + " end";
    struct Case {
        const char* name;
        std::string bytes;
        EcholistEncoding encoding;
        std::string listTag;
        std::string listDescription;
        std::string recordDescription;  // what the record reads (description)
    };
    const Case cases[] = {
        {"UTF-8", "CAF" + eAcute + ".NOIR  Caf" + eAcute + " noir, tr" + "\xC3\xA8" + "s bon \t\n",
         EcholistEncoding::Auto, "CAF" + eAcute + ".NOIR",
         "Caf" + eAcute + " noir, tr\xC3\xA8s bon", "Caf\x82 noir, tr\x8As bon"},
        {"UTF-8 a character code page 437 lacks", "RU.\xD0\x9F desc \xE2\x82\xAC\n",
         EcholistEncoding::Utf8, "RU.\xD0\x9F", "desc \xE2\x82\xAC", "desc ?"},
        {"UTF-8 with a byte that is no character", "BAD\xFF tag \xFF\n", EcholistEncoding::Utf8,
         "BAD\xFF", "tag \xFF", "tag ?"},
        {"a byte order mark",
         "\xEF\xBB\xBF"
         "FIRST " +
             eAcute + "\n",
         EcholistEncoding::Auto, "FIRST", eAcute, "\x82"},
        {"code page 437, longer than the record reads", "ECHO   " + longRest + "  \n",
         EcholistEncoding::InCodePage, "ECHO", longRest, longRest.substr(0, 99 - 3)},
        {"code page 437 bytes", "CAF\x82 Caf\x82\n", EcholistEncoding::InCodePage, "CAF\x82", "Caf\x82",
         "Caf\x82"},
        {"a zero byte ends the description", std::string("ECHO one\0two\n", 13),
         EcholistEncoding::InCodePage, "ECHO", "one", "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = ReadEcholist(c.bytes, c.encoding);
        ASSERT_EQ(reading.entries.size(), 1u);
        EXPECT_EQ(reading.entries[0].listTag, c.listTag);
        EXPECT_EQ(reading.entries[0].listDescription, c.listDescription);
        EXPECT_EQ(reading.entries[0].description, c.recordDescription);
    }
}

TEST(EcholistText, AFifoIsJudgedByItsFirstReadAndLosesNothing) {
    ResetPc();
    const std::string dir = MakeTempDir("fifo");
    const std::string path = dir + "ECHOES.NA";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The writer's end is open first, so that neither open waits.
    const int writer = open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string bytes = "ONE Caf\xC3\xA9\nTWO \xE2\x98\xBA\n";
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    DosFile* file = DosOpen(path.c_str(), "rt");
    ASSERT_NE(file, nullptr);
    const EcholistText text = DecideEcholistText(file, EcholistEncoding::Auto);
    EXPECT_EQ(text, EcholistText::Utf8);
    close(writer);  // the reader now meets the end after the bytes written
    Echolist echolist(file, text);
    EchoEntry entry{};
    std::vector<std::string> read;
    while (ReadEchoEntry(echolist, entry)) {
        read.push_back(std::string(entry.tag) + "|" + entry.description);
    }
    EXPECT_EQ(read, (std::vector<std::string>{"ONE|Caf\x82", "TWO|\x01"}));
    DosClose(file);
    RemoveTree(dir);
}

// The entries of an echolist opened as the run opens it, tag|description.
std::vector<std::string> EntriesOpened(const std::string& path) {
    std::vector<std::string> read;
    const OpenedEcholist opened = OpenEcholist(path, EcholistEncoding::Auto);
    EXPECT_NE(opened.stream, nullptr);
    if (opened.stream == nullptr) {
        return read;
    }
    Echolist echolist(opened.stream, opened.text);
    EchoEntry entry{};
    while (ReadEchoEntry(echolist, entry)) {
        read.push_back(std::string(entry.tag) + "|" + entry.description);
    }
    DosClose(opened.stream);
    return read;
}

// An echolist whose lines end in CR alone (no LF anywhere) has its lines end
// there, however far its first CR is; one with LFs drops its CRs, as DOS's
// text streams do. A pipe is judged by what its first read gives.
TEST(EcholistText, LinesEndAtCrInATextWithoutLineFeeds) {
    const std::string farDescription(5000, 'd');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"CR alone",
         "ONE first\rTWO second\rTHREE third",
         {"ONE|first", "TWO|second", "THREE|third"}},
        {"CR alone, UTF-8", "ONE Caf\xC3\xA9\rTWO \xE2\x98\xBA\r", {"ONE|Caf\x82", "TWO|\x01"}},
        {"CR alone, then a Ctrl-Z and an LF",
         "ONE first\rTWO second\r\x1A\nNOT read\n",
         {"ONE|first", "TWO|second"}},
        {"the first CR beyond the first block",
         "ONE " + farDescription + "\rTWO second\r",
         {"ONE|" + farDescription.substr(0, DescriptionMaxLength), "TWO|second"}},
        {"CR LF", "ONE first\r\nTWO second\r\n", {"ONE|first", "TWO|second"}},
        {"an LF far down",
         "ONE first\rstill one\r" + std::string(5000, ' ') + "\nTWO second\n",
         {"ONE|firststill one", "TWO|second"}},
    };
    ResetPc();
    const std::string dir = MakeTempDir("crlines");
    const std::string path = dir + "ECHOES.NA";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        EXPECT_EQ(EntriesOpened(path), c.entries);
    }
    // A FIFO, its first bytes written before it is opened.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int writer = open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string bytes = "ONE first\rTWO second\r";
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const OpenedEcholist opened = OpenEcholist(path, EcholistEncoding::Auto);
    ASSERT_NE(opened.stream, nullptr);
    close(writer);
    Echolist echolist(opened.stream, opened.text);
    EchoEntry entry{};
    std::vector<std::string> read;
    while (ReadEchoEntry(echolist, entry)) {
        read.push_back(std::string(entry.tag) + "|" + entry.description);
    }
    EXPECT_EQ(read, (std::vector<std::string>{"ONE|first", "TWO|second"}));
    DosClose(opened.stream);
    RemoveTree(dir);
}

// However the line is made, more than 1 MiB before its line end stops the
// reading after the entries before it; 1 MiB is still a line.
TEST(EcholistText, ALineLongerThanOneMebibyteEndsTheReading) {
    const size_t limit = EcholistLineMaxLength;
    struct Case {
        const char* name;
        std::string line;
        bool tooLong;
    };
    const Case cases[] = {
        {"a comment of 1 MiB", ";" + std::string(limit - 1, 'c'), false},
        {"a comment one byte longer", ";" + std::string(limit, 'c'), true},
        {"a description", "TAG " + std::string(limit, 'd'), true},
        {"a word", std::string(limit + 1, 'W'), true},
        {"zero bytes", std::string(limit + 1, '\0'), true},
        {"blanks", std::string(limit + 1, ' '), true},
        {"characters of two bytes",
         "TAG " +
             [] {
                 std::string text;
                 for (size_t i = 0; i < EcholistLineMaxLength / 2; ++i) {
                     text += "\xC3\xA9";
                 }
                 return text;
             }(),
         true},
    };
    for (const Case& c : cases) {
        for (EcholistEncoding encoding : {EcholistEncoding::InCodePage, EcholistEncoding::Utf8}) {
            const Reading reading = ReadEcholist("FIRST one\n" + c.line + "\nAFTER x\n", encoding);
            SCOPED_TRACE(std::string(c.name) + " read as " + Name(reading.text));
            EXPECT_EQ(reading.lineTooLong, c.tooLong);
            ASSERT_FALSE(reading.entries.empty());
            EXPECT_EQ(reading.entries.front().tag, "FIRST");
            EXPECT_EQ(reading.entries.back().tag, c.tooLong ? "FIRST" : "AFTER");
        }
    }
}

}  // namespace
