// Echolists nobody should send: zero bytes, every byte value, terminal escape
// sequences, lines and words of 1 MiB and longer, a hundred thousand blank lines, tags of
// strip-set characters only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/screen_geometry.h"
#include "tests/hostile/hostile_checks.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr uint16_t FormatJam = 1;
constexpr size_t Megabyte = 1 << 20;
constexpr char FrameVertical = '\xB3';
constexpr uint8_t FrameAttribute = 0x01;
constexpr int ActivityFirstRow = 9;
constexpr int ActivityLastRow = 23;
constexpr int FrameColumns[] = {1, 80};

// The activity pane's frame at the closing pause: no echolist byte moved the
// text out of its pane.
::testing::AssertionResult FrameWhole(const ScreenShot& shot) {
    for (int row = ActivityFirstRow; row <= ActivityLastRow; ++row) {
        for (int column : FrameColumns) {
            const size_t cell = TextCellOffset(ScreenColumns, row - 1, column - 1);
            if (shot.cells[cell] != FrameVertical ||
                static_cast<uint8_t>(shot.cells[cell + CellAttributeByte]) != FrameAttribute) {
                return ::testing::AssertionFailure()
                       << "frame cell at column " << column << " row " << row << " overwritten";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct HostileEcholist {
    const char* name;
    std::string bytes;
    // The appended records' descriptions and base names, when they are known.
    std::vector<std::pair<std::string, std::string>> records;
    bool recordsKnown;
};

std::string EveryByteValue() {
    std::string lines;
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        lines += std::string("T") + byte + "X " + byte + "d" + byte + "\n";
    }
    return lines + std::string(1, '\0') + "\xFF\x01\x7F\n";
}

std::vector<HostileEcholist> Echolists() {
    return {
        {"zero bytes in tags and descriptions",
         std::string("AB\0CD desc\0tail\n", 16) + std::string(10, 'X') + '\0' +
             std::string(40, 'Y') + " after\nLAST  one\n",
         {{"desc", "AB"}, {"after", "XXXXXXXX"}, {"one", "LAST"}},
         true},
        {"every byte value", EveryByteValue(), {}, false},
        {"control bytes inside descriptions",
         "CTRL  a\tb\x0B"
         "c\x0C"
         "d\x08"
         "e\x07"
         "f\x1B"
         "g\x7F"
         "h" +
             std::string(60, '\t') + "i\n",
         {{"a\tb\x0B"
           "c\x0C"
           "d\x08"
           "e\x07"
           "f\x1B"
           "g\x7F"
           "h" +
               std::string(23, '\t'),
           "CTRL"}},
         true},
        {"escape sequences",
         "\x1B[2J\x1B[H   \x1B]0;title\x07 \x1B[31mred\x1B[0m\n"
         "BELL\x07\x08  \x1B"
         "c\x9B"
         "1m\r\n",
         {},
         false},
        // The longest line an echolist may have: 1 MiB before its line end.
        {"a line of 1 MiB",
         "BIGLINE " + std::string(Megabyte - 8, 'x') + "\nNEXT  ok\n",
         {{std::string(38, 'x'), "BIGLINE"}, {"ok", "NEXT"}},
         true},
        {"a word that fills a line of 1 MiB",
         std::string(Megabyte - 17, 'W') + "  its description\nNEXT  ok\n",
         {{"its description", "WWWWWWWW"}, {"ok", "NEXT"}},
         true},
        {"a hundred thousand blank lines",
         std::string(100000, '\n') + "  \t\n\r\nLAST  one\n",
         {{"one", "LAST"}},
         true},
        {"tags of strip-set characters only",
         "........ eight points\n./\\><|&+^%:;=[]{}* all of them\n{}{}{}X one left\n",
         // The first two leave no base name to file an area under.
         {{"one left", "X"}},
         true},
    };
}

TEST(HostileEcholist, RunsEndCleanlyWithWellFormedRecords) {
    for (const HostileEcholist& echolist : Echolists()) {
        SCOPED_TRACE(echolist.name);
        PreparedRun prepared = PrepareRun("hostile", FormatJam);
        WriteFile(prepared.installation.echolistPath, echolist.bytes);
        const TreeSnapshot before = SnapshotTree(prepared.installation.root);
        const ChildResult run = RunZovekInProcess(prepared.installation.root, {"ECHOES.NA"});
        EXPECT_EQ(run.exitCode, 0);
        const std::vector<MessageAreaRecord> added = ExpectSaneRun(prepared, before, run);
        EXPECT_TRUE(FrameWhole(run.closingScreen));
        if (echolist.recordsKnown) {
            ASSERT_EQ(added.size(), echolist.records.size());
            for (size_t i = 0; i < added.size(); ++i) {
                EXPECT_EQ(LengthPrefixedText(added[i].description), echolist.records[i].first)
                    << "record " << i + 1;
                EXPECT_EQ(LengthPrefixedText(added[i].baseName), echolist.records[i].second)
                    << "record " << i + 1;
            }
        }
        RemoveTree(prepared.installation.root);
    }
}

// A line longer than 1 MiB, or an echolist that never ends (/dev/zero), ends
// the run with exit code 2 and the reason, after the whole records of the
// entries before it; the journal's run ends as failed.
TEST(HostileEcholist, ALineLongerThanOneMebibyteEndsTheRun) {
    const std::string tooLong = "BIGLINE " + std::string(Megabyte, 'x') + "\nNEXT  never\n";
    for (const bool devZero : {false, true}) {
        SCOPED_TRACE(devZero ? "/dev/zero" : "a line of 1 MiB and 8 bytes");
        PreparedRun prepared = PrepareRun("toolong", FormatJam);
        std::filesystem::remove(prepared.installation.echolistPath);
        if (devZero) {
            std::filesystem::create_symlink("/dev/zero", prepared.installation.echolistPath);
        } else {
            WriteFile(prepared.installation.echolistPath, "NEWONE  one\nNEWTWO  two\n" + tooLong);
        }
        const TreeSnapshot before = SnapshotTree(prepared.installation.root);
        const ChildResult run = RunZovekInProcess(prepared.installation.root, {"ECHOES.NA"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "zovek: ECHOES.NA is not an echolist: a line longer than 1 MiB\n");
        const std::vector<MessageAreaRecord> added = ExpectSaneRun(prepared, before, run);
        std::vector<std::string> names;
        for (const MessageAreaRecord& record : added) {
            names.push_back(LengthPrefixedText(record.baseName));
        }
        const std::vector<std::string> expected =
            devZero ? std::vector<std::string>{} : std::vector<std::string>{"NEWONE", "NEWTWO"};
        EXPECT_EQ(names, expected);
        const std::string journal = ReadFile(prepared.installation.root + "ZOVEK.LOG");
        EXPECT_NE(journal.find("failed"), std::string::npos) << journal;
        RemoveTree(prepared.installation.root);
    }
}

}  // namespace
