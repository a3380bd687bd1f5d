#include "echoes/echo_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/support/fixtures.h"

namespace {

constexpr char BaseDirectory[] = "C:\\TG\\MSGS\\";

struct ReadEntry {
    std::string tag;
    std::string description;
    std::string displayText;
    std::string recordDescription;
    std::string baseName;  // upper-cased, as the record holds it
    std::string basePath;
    int reserved;
};

// Every entry the echolist gives, read and derived as the run does it.
std::vector<ReadEntry> ReadAll(const std::string& echolistBytes) {
    std::string dir = MakeTempDir("echo");
    std::string path = dir + "ECHOES.NA";
    WriteFile(path, echolistBytes);
    std::vector<ReadEntry> entries;
    DosFile* file = DosOpen(path.c_str(), "rt");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
        EchoEntry entry{};
        Echolist echolist(file, EcholistText::Cp437);
        while (ReadEchoEntry(echolist, entry) && entries.size() < 100) {
            DeriveEntryNames(entry, BaseDirectory, {});
            std::string basePath = entry.basePath;
            UpperCaseBaseName(entry);
            int reserved = IsReservedDeviceName(entry.baseName) ? 1 : 0;
            entries.push_back({entry.tag, entry.description, entry.displayText,
                               entry.recordDescription, entry.baseName, basePath, reserved});
        }
        DosClose(file);
    }
    RemoveTree(dir);
    return entries;
}

std::string Repeat(char c, size_t count) {
    return std::string(count, c);
}

TEST(EchoEntryTest, EntriesReadAndDerived) {
    const std::string tag39 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abc";
    const std::string desc98 = Repeat('d', 98);
    const std::string desc40 = "0123456789012345678901234567890123456789";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<ReadEntry> expected;
    };
    const Case cases[] = {
        {"typical line",
         "FIDONET   Fido news and views\n",
         {{"FIDONET", "Fido news and views", "FIDONET: Fido news and views", "Fido news and views",
           "FIDONET", "C:\\TG\\MSGS\\FIDONET", 0}}},
        {"tag alone",
         "TAGONLY\n",
         {{"TAGONLY", "", "TAGONLY: ", "", "TAGONLY", "C:\\TG\\MSGS\\TAGONLY", 0}}},
        {"blank lines, leading blanks, inner tabs kept, trailing blanks removed",
         "\n  \n \t  BLANKS  a \t b   \t\n",
         {{"BLANKS", "a \t b", "BLANKS: a \t b", "a \t b", "BLANKS", "C:\\TG\\MSGS\\BLANKS", 0}}},
        {"CR LF line ends",
         "ONE first\r\nTWO second\r\n",
         {{"ONE", "first", "ONE: first", "first", "ONE", "C:\\TG\\MSGS\\ONE", 0},
          {"TWO", "second", "TWO: second", "second", "TWO", "C:\\TG\\MSGS\\TWO", 0}}},
        {"strip set removed after the cut to eight",
         "COMP.LANG.C c\nA.B.C.D.EFGH x\n",
         {{"COMP.LANG.C", "c", "COMP.LANG.C: c", "c", "COMPLAN", "C:\\TG\\MSGS\\COMPLAN", 0},
          {"A.B.C.D.EFGH", "x", "A.B.C.D.EFGH: x", "x", "ABCD", "C:\\TG\\MSGS\\ABCD", 0}}},
        {"every strip character",
         "./\\><|&+^%:;=[]{}* x\n",
         {{"./\\><|&+^%:;=[]{}*", "x", "./\\><|&+^%:;=[]{}*: x", "x", "", "C:\\TG\\MSGS\\", 0}}},
        {"empty base name is not refused",
         "........ dots\n",
         {{"........", "dots", "........: dots", "dots", "", "C:\\TG\\MSGS\\", 0}}},
        {"lower-case tag: upper-case name, path keeps the case",
         "fidonet x\n",
         {{"fidonet", "x", "fidonet: x", "x", "FIDONET", "C:\\TG\\MSGS\\fidonet", 0}}},
        {"record description cut to 38",
         "LONG " + desc40 + "\n",
         {{"LONG", desc40, "LONG: " + desc40, desc40.substr(0, 38), "LONG", "C:\\TG\\MSGS\\LONG",
           0}}},
        {"high bytes are not whitespace",
         "HI abc\xFF\xA0  \n",
         {{"HI", "abc\xFF\xA0", "HI: abc\xFF\xA0", "abc\xFF\xA0", "HI", "C:\\TG\\MSGS\\HI", 0}}},
        {"display text cut to 70",
         tag39 + " " + desc98 + "\n",
         {{tag39, desc98, (tag39 + ": " + desc98).substr(0, 70), desc98.substr(0, 38), "ABCDEFGH",
           "C:\\TG\\MSGS\\ABCDEFGH", 0}}},
        {"Ctrl-Z after the last line",
         "A one\n\x1A"
         "B two\n",
         {{"A", "one", "A: one", "one", "A", "C:\\TG\\MSGS\\A", 0}}},
        {"last line without a line end",
         "A one\nB two",
         {{"A", "one", "A: one", "one", "A", "C:\\TG\\MSGS\\A", 0},
          {"B", "two", "B: two", "two", "B", "C:\\TG\\MSGS\\B", 0}}},
        {"last tag runs into the end of the file",
         "A one\nLAST",
         {{"A", "one", "A: one", "one", "A", "C:\\TG\\MSGS\\A", 0},
          {"LAST", "", "LAST: ", "", "LAST", "C:\\TG\\MSGS\\LAST", 0}}},
        {"long rest of line: first 99 bytes, remainder dropped",
         "LONG " + desc98 + "tail of the line\nNEXT n\n",
         {{"LONG", desc98, ("LONG: " + desc98).substr(0, 70), desc98.substr(0, 38), "LONG",
           "C:\\TG\\MSGS\\LONG", 0},
          {"NEXT", "n", "NEXT: n", "n", "NEXT", "C:\\TG\\MSGS\\NEXT", 0}}},
        {"rest of exactly 99 bytes with its line feed",
         "EXACT " + Repeat('e', 97) + "\nNEXT n\n",
         {{"EXACT", Repeat('e', 97), ("EXACT: " + Repeat('e', 97)).substr(0, 70), Repeat('e', 38),
           "EXACT", "C:\\TG\\MSGS\\EXACT", 0},
          {"NEXT", "n", "NEXT: n", "n", "NEXT", "C:\\TG\\MSGS\\NEXT", 0}}},
        {"blanks then a long description keep trimming the first 99 bytes",
         "PAD" + Repeat(' ', 60) + Repeat('p', 60) + "\nNEXT n\n",
         {{"PAD", Repeat('p', 39), "PAD: " + Repeat('p', 39), Repeat('p', 38), "PAD",
           "C:\\TG\\MSGS\\PAD", 0},
          {"NEXT", "n", "NEXT: n", "n", "NEXT", "C:\\TG\\MSGS\\NEXT", 0}}},
        {"tag word longer than 39: cut, rest of the word dropped",
         tag39 + "EXTRAWORD   its description\nNEXT n\n",
         {{tag39, "its description", (tag39 + ": its description").substr(0, 70), "its description",
           "ABCDEFGH", "C:\\TG\\MSGS\\ABCDEFGH", 0},
          {"NEXT", "n", "NEXT: n", "n", "NEXT", "C:\\TG\\MSGS\\NEXT", 0}}},
        {"device names refused, near names not",
         "con x\nLPT1: y\nCONSOLE z\nCOM1.FIL w\nCLOCK$ c\n$CLOCK d\n",
         {{"con", "x", "con: x", "x", "CON", "C:\\TG\\MSGS\\con", 1},
          {"LPT1:", "y", "LPT1:: y", "y", "LPT1", "C:\\TG\\MSGS\\LPT1", 1},
          {"CONSOLE", "z", "CONSOLE: z", "z", "CONSOLE", "C:\\TG\\MSGS\\CONSOLE", 0},
          {"COM1.FIL", "w", "COM1.FIL: w", "w", "COM1FIL", "C:\\TG\\MSGS\\COM1FIL", 0},
          {"CLOCK$", "c", "CLOCK$: c", "c", "CLOCK$", "C:\\TG\\MSGS\\CLOCK$", 1},
          {"$CLOCK", "d", "$CLOCK: d", "d", "$CLOCK", "C:\\TG\\MSGS\\$CLOCK", 0}}},
        {"two tags sharing their first eight",
         "SAMENAME.ONE a\nSAMENAMETWO b\n",
         {{"SAMENAME.ONE", "a", "SAMENAME.ONE: a", "a", "SAMENAME", "C:\\TG\\MSGS\\SAMENAME", 0},
          {"SAMENAMETWO", "b", "SAMENAMETWO: b", "b", "SAMENAME", "C:\\TG\\MSGS\\SAMENAME", 0}}},
        {"empty echolist", "", {}},
        {"only whitespace", " \n\t\r\n  \n", {}},
    };
    for (const Case& c : cases) {
        ResetPc();
        std::vector<ReadEntry> got = ReadAll(c.bytes);
        ASSERT_EQ(got.size(), c.expected.size()) << "case " << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            const ReadEntry& g = got[i];
            const ReadEntry& e = c.expected[i];
            EXPECT_EQ(g.tag, e.tag) << "case " << c.name << " entry " << i;
            EXPECT_EQ(g.description, e.description) << "case " << c.name << " entry " << i;
            EXPECT_EQ(g.displayText, e.displayText) << "case " << c.name << " entry " << i;
            EXPECT_EQ(g.recordDescription, e.recordDescription)
                << "case " << c.name << " entry " << i;
            EXPECT_EQ(g.baseName, e.baseName) << "case " << c.name << " entry " << i;
            EXPECT_EQ(g.basePath, e.basePath) << "case " << c.name << " entry " << i;
            EXPECT_EQ(g.reserved, e.reserved) << "case " << c.name << " entry " << i;
        }
    }
}

TEST(EchoEntryTest, BasePathHoldsTheLongestDirectory) {
    // A directory field without a zero byte is taken whole (41 characters).
    std::string directory = Repeat('D', DirectoryFieldSize - 1) + "\\";
    EchoEntry entry{};
    snprintf(entry.tag, sizeof entry.tag, "%s", "ABCDEFGHIJ");
    DeriveEntryNames(entry, directory.c_str(), {});
    EXPECT_EQ(std::string(entry.basePath), directory + "ABCDEFGH");
}

TEST(EchoEntryTest, TrimsAndRemovals) {
    struct Case {
        const char* input;
        const char* right;
        const char* left;
        const char* removedPoints;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {" \t\n\v\f\r", "", "", " \t\n\v\f\r"},
        {"  a b  ", "  a b", "a b  ", "  a b  "},
        {"..a..b.", "..a..b.", "..a..b.", "ab"},
        {"\xFF ", "\xFF", "\xFF ", "\xFF "},
        {"\x01x\x01", "\x01x\x01", "\x01x\x01", "\x01x\x01"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%s", c.input);
        EXPECT_EQ(TrimRight(buffer), buffer);
        EXPECT_STREQ(buffer, c.right) << "TrimRight of '" << c.input << "'";
        snprintf(buffer, sizeof buffer, "%s", c.input);
        EXPECT_EQ(TrimLeft(buffer), buffer);
        EXPECT_STREQ(buffer, c.left) << "TrimLeft of '" << c.input << "'";
        snprintf(buffer, sizeof buffer, "%s", c.input);
        RemoveCharacters(buffer, ".");
        EXPECT_STREQ(buffer, c.removedPoints) << "RemoveCharacters of '" << c.input << "'";
    }
    EXPECT_EQ(TrimRight(nullptr), nullptr);
    EXPECT_EQ(TrimLeft(nullptr), nullptr);
    RemoveCharacters(nullptr, ".");
    char text[] = "a.b";
    RemoveCharacters(text, nullptr);
    EXPECT_STREQ(text, "a.b");
}

}  // namespace

// The bytes DOS refuses in a name that the strip set leaves in, and a few
// names around them: 80h and above are DOS's own characters.
TEST(EchoEntryTest, BytesDosRefusesInABaseName) {
    std::string refused;
    for (int byte = 1; byte <= 0x20; ++byte) {
        refused += static_cast<char>(byte);
    }
    refused += "\",?\x7F";
    for (int byte = 1; byte < 256; ++byte) {
        const char name[] = {'A', static_cast<char>(byte), 'B', '\0'};
        const bool expected = refused.find(static_cast<char>(byte)) != std::string::npos;
        EXPECT_EQ(HoldsDosRefusedByte(name), expected) << "byte " << byte;
    }
    EXPECT_FALSE(HoldsDosRefusedByte(""));
    EXPECT_FALSE(HoldsDosRefusedByte("CAF\x82"));
    EXPECT_FALSE(HoldsDosRefusedByte("!#$'()-@"));
    EXPECT_TRUE(HoldsDosRefusedByte("WHAT?"));
}
