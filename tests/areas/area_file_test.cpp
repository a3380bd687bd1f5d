#include "areas/area_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "areas/area_config.h"
#include "host/io_faults.h"
#include "platform/dos.h"
#include "platform/test_seams.h"
#include "tests/support/fixtures.h"

namespace {

using namespace std::string_literals;

// The duplicate check as a plain scan of the index bytes: every whole entry,
// its name the L characters ending early at a zero byte, an entry whose
// length runs past it naming nothing, letters a-z folded.
bool ReferenceIsIndexed(const std::string& index, const std::string& baseName) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    for (size_t at = 0; at + AreaIndexEntrySize <= index.size(); at += AreaIndexEntrySize) {
        size_t length = static_cast<unsigned char>(index[at]);
        if (length > IndexNameMaxLength) {
            continue;
        }
        std::string name = index.substr(at + 1, length);
        name = name.substr(0, name.find('\0'));
        if (name.size() != baseName.size()) {
            continue;
        }
        bool equal = true;
        for (size_t i = 0; i < name.size() && equal; ++i) {
            equal = fold(name[i]) == fold(baseName[i]);
        }
        if (equal) {
            return true;
        }
    }
    return false;
}

// The interval timer of the tests that look at MAREAS.IDX changing.
int64_t testTimer;
int64_t TestTimer() {
    return testTimer;
}
constexpr int64_t IndexCheckInterval = 100;  // milliseconds

class AreaFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = MakeTempDir("areafile");
        ResetPlatform();
        ClearIoFaults();
    }
    void TearDown() override {
        ResetPlatform();
        ClearIoFaults();
        RemoveTree(directory);
    }

    // Every query against one index, compared with the reference scan.
    void ExpectSameAnswers(const std::string& index, const std::vector<std::string>& queries,
                           const std::string& label) {
        std::string path = directory + "MAREAS.IDX";
        WriteFile(path, index);
        config.areaFile = AreaFile{};
        DosFile* stream = DosOpenShared(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        for (const std::string& query : queries) {
            EXPECT_EQ(IsIndexed(config.areaFile, stream, query.c_str()) != 0,
                      ReferenceIsIndexed(index, query))
                << label << ", query '" << query << "'";
        }
        DosClose(stream);
    }

    std::string directory;
    // What the checks and the append know, as a run holds it.
    Configuration config;
};

TEST_F(AreaFileTest, IsIndexedAnswersAsTheScanOverTrickyIndexes) {
    const std::vector<std::string> queries = {
        "",    "FIDONEWS",   "fidonews",    "FidoNews", "NET",  "NETMAIL", "AB",
        "ABC", "A",          "\xE1",        "\xC1",     "@",    "`",       "[",
        "{",   "ABCDEFGHIJ", "ABCDEFGHIJK", "Z",        "LAST",
    };
    const struct {
        const char* name;
        std::string index;
    } cases[] = {
        {"empty file", ""},
        {"plain names", IndexBytes({"FIDONEWS", "NET", "abc"})},
        {"empty name", IndexEntryBytes(0, "JUNK")},
        {"zero byte inside a name", IndexEntryBytes(4, "AB\0D"s)},
        {"zero byte first", IndexEntryBytes(3, "\0BC"s)},
        {"ten characters", IndexEntryBytes(10, "abcdefghij")},
        {"length beyond the entry", IndexEntryBytes(11, "ABCDEFGHIJ") + IndexEntryBytes(200, "Z")},
        {"characters after the length ignored", IndexEntryBytes(1, "AB")},
        {"no folding beyond a-z", IndexBytes({"\xC1", "@", "["})},
        {"trailing fragment", IndexBytes({"NET"}) + IndexEntryBytes(4, "LAST").substr(0, 10)},
        {"fragment only", std::string("\x01Z")},
    };
    for (const auto& c : cases) {
        ExpectSameAnswers(c.index, queries, c.name);
    }
}

TEST_F(AreaFileTest, IsIndexedAnswersAsTheScanOverRandomIndexes) {
    // A small alphabet makes collisions, case pairs and zero bytes common.
    const std::string alphabet = "aAbB\0\xE1\xC1z"s;
    std::mt19937 random(20240517);
    auto randomText = [&](size_t length, bool zeros) {
        std::string text;
        while (text.size() < length) {
            char c = alphabet[random() % alphabet.size()];
            if (zeros || c != '\0') {
                text += c;
            }
        }
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        std::string index;
        size_t entries = random() % 8;
        for (size_t i = 0; i < entries; ++i) {
            uint8_t length = static_cast<uint8_t>(random() % 13);
            index += IndexEntryBytes(length, randomText(IndexNameMaxLength, true));
        }
        index += randomText(random() % AreaIndexEntrySize, true);  // a fragment, maybe empty
        std::vector<std::string> queries;
        for (int q = 0; q < 12; ++q) {
            queries.push_back(randomText(random() % 4, false));
        }
        ExpectSameAnswers(index, queries, "round " + std::to_string(round));
    }
}

// One name may be on several lists; the first that has it answers, and each
// list keeps its names while the table grows and when another list is dropped.
TEST_F(AreaFileTest, TakenByNamesTheFirstListThatHasTheName) {
    std::vector<std::string> indexNames = {"BOTH", "LONGNAME10"};
    for (int i = 0; i < 5000; ++i) {
        indexNames.push_back("N" + std::to_string(i));
    }
    const std::string path = directory + "MAREAS.IDX";
    WriteFile(path, IndexBytes(indexNames));
    DosFile* stream = DosOpenShared(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    LoadAreaIndex(config.areaFile, stream);
    for (const char* name : {"BOTH", "FILEONLY", "FileAdd"}) {
        NoteAreaInFile(config.areaFile, MakeAreaRecord("", name, 1));
    }
    for (const char* name : {"both", "FILEADD", "ADDED"}) {
        NoteAreaAdded(config.areaFile, name);
    }
    for (int i = 0; i < 3000; ++i) {
        NoteAreaAdded(config.areaFile, ("A" + std::to_string(i)).c_str());
    }
    const struct {
        const char* name;
        DosFile* index;
        NameTaken taken;
    } cases[] = {
        {"both", stream, NameTaken::InIndex},
        {"BOTH", nullptr, NameTaken::InAreasFile},
        {"FileOnly", stream, NameTaken::InAreasFile},
        {"fileadd", stream, NameTaken::InAreasFile},
        {"ADDED", stream, NameTaken::AddedEarlier},
        {"N4999", stream, NameTaken::InIndex},
        {"N4999", nullptr, NameTaken::No},
        {"a2999", stream, NameTaken::AddedEarlier},
        {"longname10", stream, NameTaken::InIndex},
        {"LONGNAME1", stream, NameTaken::No},
        {"N5000", stream, NameTaken::No},
        {"", stream, NameTaken::No},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TakenBy(config.areaFile, c.index, c.name), c.taken) << "case " << c.name;
    }
    ForgetAreasInFile(config.areaFile);
    EXPECT_EQ(TakenBy(config.areaFile, nullptr, "BOTH"), NameTaken::AddedEarlier);
    EXPECT_EQ(TakenBy(config.areaFile, stream, "FILEADD"), NameTaken::AddedEarlier);
    EXPECT_EQ(TakenBy(config.areaFile, stream, "FILEONLY"), NameTaken::No);
    EXPECT_EQ(TakenBy(config.areaFile, stream, "BOTH"), NameTaken::InIndex);
    DosClose(stream);
}

TEST_F(AreaFileTest, IndexIsReadAgainWhenItChanges) {
    std::string path = directory + "MAREAS.IDX";
    WriteFile(path, IndexBytes({"ONE"}));
    testTimer = 0;
    SetTimerOverride(TestTimer);
    DosFile* stream = DosOpenShared(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    LoadAreaIndex(config.areaFile, stream);
    // Read at the load: other bytes under the same size and time are not seen.
    auto loadedStamp = std::filesystem::last_write_time(path);
    WriteFile(path, IndexBytes({"SIX"}));
    std::filesystem::last_write_time(path, loadedStamp);
    testTimer += IndexCheckInterval;
    EXPECT_TRUE(IsIndexed(config.areaFile, stream, "ONE"));
    EXPECT_FALSE(IsIndexed(config.areaFile, stream, "SIX"));
    WriteFile(path, IndexBytes({"ONE"}));
    std::filesystem::last_write_time(path, loadedStamp);
    testTimer += IndexCheckInterval;
    EXPECT_TRUE(IsIndexed(config.areaFile, stream, "ONE"));
    EXPECT_FALSE(IsIndexed(config.areaFile, stream, "TWO"));

    // Another program grows the index: seen once the check interval has
    // passed since the index was last looked at, not before.
    WriteFile(path, IndexBytes({"ONE", "TWO"}));
    testTimer += IndexCheckInterval - 1;
    EXPECT_FALSE(IsIndexed(config.areaFile, stream, "TWO"));
    testTimer += 1;
    EXPECT_TRUE(IsIndexed(config.areaFile, stream, "TWO"));

    // The same size with other content: the modification time tells.
    WriteFile(path, IndexBytes({"SIX", "TEN"}));
    auto stamp = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, stamp + std::chrono::seconds(5));
    testTimer += IndexCheckInterval;
    EXPECT_FALSE(IsIndexed(config.areaFile, stream, "ONE"));
    EXPECT_TRUE(IsIndexed(config.areaFile, stream, "ten"));
    DosClose(stream);
}

// An installation whose MAREAS.DAT holds three records, loaded, with the
// append stream open; the clock stands still.
class AppendAreaTest : public AreaFileTest {
  protected:
    static constexpr int32_t ClockTime = 0x5F5E1234;

    void SetUp() override {
        AreaFileTest::SetUp();
        MessageAreaRecord last = MakeAreaRecord("", "", 41);
        std::memset(last.description, 'd', sizeof last.description);
        std::memset(last.reserved340, '\x99', sizeof last.reserved340);
        InstallationOptions options;
        options.records = {MakeAreaRecord("One", "ONE", 39), MakeAreaRecord("Two", "TWO", 40),
                           last};
        options.indexNames = {"ONE", "TWO"};
        installation = MakeInstallation("append", options);
        original = ReadFile(installation.areasFile);
        previousDirectory = ChangeDirectory(installation.root);
        ConfigFailure failure{};
        ASSERT_TRUE(LoadConfiguration(config, nullptr, &failure)) << failure.file.dosPath;
        config.areaTemplate.text91[0] = 0;
        SetClockOverride([] { return ClockTime; });
        areaStream = DosOpen(config.areasFilePath.c_str(), "ab");
        ASSERT_NE(areaStream, nullptr);
    }
    void TearDown() override {
        ChangeDirectory(previousDirectory);
        AreaFileTest::TearDown();
        RemoveTree(installation.root);
    }

    std::vector<MessageAreaRecord> Records() {
        DosFlush(areaStream);
        return AreaRecordsFromBytes(ReadFile(installation.areasFile));
    }

    Installation installation;
    std::string original;
    std::string previousDirectory;
    DosFile* areaStream = nullptr;
};

TEST_F(AppendAreaTest, AppendsStampedRecordsOverTheTemplate) {
    MessageAreaRecord templateBefore = config.areaTemplate;
    const std::string longDescription = "Thirty characters of text here";
    ASSERT_EQ(longDescription.size(), 30u);
    EXPECT_EQ(AppendArea(config.areaFile, config.areaTemplate, areaStream, longDescription.c_str(),
                         "FIDONEWS"),
              AppendOutcome::Written);
    EXPECT_EQ(AppendArea(config.areaFile, config.areaTemplate, areaStream, "Ten chars.", "NET"),
              AppendOutcome::Written);
    EXPECT_EQ(AppendArea(config.areaFile, config.areaTemplate, areaStream, "", "E"),
              AppendOutcome::Written);
    DosClose(areaStream);
    areaStream = nullptr;

    std::string bytes = ReadFile(installation.areasFile);
    ASSERT_EQ(bytes.size(), 6 * MessageAreaRecordSize);
    EXPECT_EQ(bytes.substr(0, original.size()), original);
    std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(bytes);

    const MessageAreaRecord& first = records[3];
    EXPECT_EQ(uint32_t{first.sequenceNumber}, 42u);
    EXPECT_EQ(uint32_t{first.creationTime}, static_cast<uint32_t>(ClockTime));
    EXPECT_EQ(LengthPrefixedText(first.description), longDescription);
    EXPECT_EQ(first.description[31], 'd') << "inherited past the zero byte the copy put there";
    EXPECT_EQ(LengthPrefixedText(first.baseName), "FIDONEWS");
    // Nothing else of the template changes.
    MessageAreaRecord masked = first;
    std::memcpy(masked.description, templateBefore.description, sizeof masked.description);
    std::memcpy(masked.baseName, templateBefore.baseName, sizeof masked.baseName);
    masked.sequenceNumber = templateBefore.sequenceNumber;
    masked.creationTime = templateBefore.creationTime;
    EXPECT_EQ(RecordBytes(masked), RecordBytes(templateBefore));

    const MessageAreaRecord& second = records[4];
    EXPECT_EQ(uint32_t{second.sequenceNumber}, 43u);
    EXPECT_EQ(LengthPrefixedText(second.description), "Ten chars.");
    EXPECT_EQ(std::string(second.description + 11, 20), longDescription.substr(10, 20))
        << "the first description's tail stays";
    EXPECT_EQ(std::string(second.baseName, 9), "\x03NETONEWS") << "the bytes after the name stay";

    const MessageAreaRecord& third = records[5];
    EXPECT_EQ(uint32_t{third.sequenceNumber}, 44u);
    EXPECT_EQ(third.description[0], 0);
    EXPECT_EQ(std::string(third.description + 1, 10), "Ten chars.");
    EXPECT_EQ(RecordBytes(third).substr(340), std::string(40, '\x99'));
}

TEST_F(AppendAreaTest, AddedNamesCountAsIndexed) {
    DosFile* index = DosOpenShared(installation.indexFile.c_str(), "rb");
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(IsIndexed(config.areaFile, index, "one"));
    EXPECT_FALSE(IsIndexed(config.areaFile, index, "FIDONET"));
    EXPECT_EQ(AppendArea(config.areaFile, config.areaTemplate, areaStream, "Fido", "FIDONET"),
              AppendOutcome::Written);
    EXPECT_TRUE(IsIndexed(config.areaFile, index, "fidonet"));
    EXPECT_TRUE(IsIndexed(config.areaFile, nullptr, "FIDONET"));
    EXPECT_FALSE(IsIndexed(config.areaFile, index, "FIDONE"));
}

TEST_F(AppendAreaTest, FailedWriteCutsTheFileBackToWholeRecords) {
    const struct {
        const char* name;
        int failingWrite;
        int partialBytes;
        int error;
        int failingCuts;  // the first cuts back that fail
        AppendOutcome result;
    } cases[] = {
        {"first write fails outright", 1, 0, ENOSPC, 0, AppendOutcome::CutBack},
        {"first write falls short", 1, 100, ENOSPC, 0, AppendOutcome::CutBack},
        {"second write falls short", 2, 379, EIO, 0, AppendOutcome::CutBack},
        {"a failed cut is tried again", 1, 100, ENOSPC, 2, AppendOutcome::CutBack},
        {"every cut fails", 2, 100, ENOSPC, 3, AppendOutcome::PartialLeft},
    };
    for (const auto& c : cases) {
        DosClose(areaStream);
        WriteFile(installation.areasFile, original);
        config.areaFile = AreaFile{};
        config = Configuration{};
        ConfigFailure failure{};
        ASSERT_TRUE(LoadConfiguration(config, nullptr, &failure)) << failure.file.dosPath;
        areaStream = DosOpen(config.areasFilePath.c_str(), "ab");
        ASSERT_NE(areaStream, nullptr);
        ClearIoFaults();
        InjectIoFault(IoOperation::Write, "MAREAS.DAT", c.failingWrite, c.error, c.partialBytes);
        for (int cut = 1; cut <= c.failingCuts; ++cut) {
            InjectIoFault(IoOperation::Truncate, "MAREAS.DAT", cut, EIO);
        }

        int wholeWrites = c.failingWrite - 1;
        for (int i = 0; i < wholeWrites; ++i) {
            EXPECT_EQ(AppendArea(config.areaFile, config.areaTemplate, areaStream, "Good", "GOOD"),
                      AppendOutcome::Written)
                << c.name;
        }
        EXPECT_EQ(AppendArea(config.areaFile, config.areaTemplate, areaStream, "Bad", "BAD"),
                  c.result)
            << c.name;
        std::string bytes = ReadFile(installation.areasFile);
        size_t whole = original.size() + static_cast<size_t>(wholeWrites) * MessageAreaRecordSize;
        EXPECT_EQ(bytes.size(), whole + (c.result == AppendOutcome::PartialLeft
                                             ? static_cast<size_t>(c.partialBytes)
                                             : 0))
            << c.name;
        EXPECT_EQ(bytes.substr(0, original.size()), original) << c.name;
        EXPECT_FALSE(IsIndexed(config.areaFile, nullptr, "BAD")) << c.name;
    }
}

}  // namespace
