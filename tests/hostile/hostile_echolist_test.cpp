// Echolists nobody should send: zero bytes, every byte value, terminal escape
// sequences, megabyte lines and words, a hundred thousand blank lines, tags of
// strip-set characters only.
#include <gtest/gtest.h>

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
        {"a megabyte line",
         "BIGLINE " + std::string(Megabyte, 'x') + "\nNEXT  ok\n",
         {{std::string(38, 'x'), "BIGLINE"}, {"ok", "NEXT"}},
         true},
        {"a megabyte word",
         std::string(Megabyte, 'W') + "  its description\nNEXT  ok\n",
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
        ASSERT_FALSE(run.pauses.empty());
        EXPECT_TRUE(FrameWhole(run.pauses.back()));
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

}  // namespace
