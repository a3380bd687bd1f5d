// The files of empty JAM and Squish bases, byte for byte, and what a creation
// that cannot finish leaves behind: nothing of its own, and any existing file
// untouched.
#include "msgbase/message_base.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/io_faults.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

std::string Le32(uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
}

std::string Le16(uint16_t value) {
    return Le32(value).substr(0, 2);
}

std::string Zeros(size_t count) {
    return std::string(count, '\0');
}

uint32_t ReadLe32(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 4; i > 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes.at(offset + i - 1));
    }
    return value;
}

// Every entry of a directory: name -> content.
std::map<std::string, std::string> DirectoryFiles(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        files[name] = entry.is_symlink() ? "->" + fs::read_symlink(entry.path()).string()
                                         : ReadFile(entry.path().string());
    }
    return files;
}

std::string JamHeaderBytes(uint32_t creationTime) {
    // No password: the password CRC has every bit set.
    return std::string("JAM\0", 4) + Le32(creationTime) + Zeros(8) + Le32(0xFFFFFFFF) + Le32(1) +
           Zeros(1000);
}

std::string SquishHeaderBytes(const std::string& path, int32_t maxMessages, uint16_t maxDays) {
    std::string field = path.substr(0, 79);
    field += Zeros(80 - field.size());
    return Le16(256) + Zeros(2) + Zeros(16) + Le32(1) + field + Zeros(16) + Le32(256) +
           Le32(static_cast<uint32_t>(maxMessages)) + Le16(maxDays) + Le16(28) + Zeros(124);
}

constexpr uint32_t FixedTime = 0x9ABCDEF0;  // top bit set: no sign may creep in
int32_t FixedClock() {
    return static_cast<int32_t>(FixedTime);
}

enum class Format { Jam, Squish };

BaseOutcome Create(Format format, const std::string& basePath) {
    return format == Format::Jam ? CreateJamBase(basePath.c_str())
                                 : CreateSquishBase(basePath.c_str(), {500, 30});
}

// The files of each format in the order they are created, with their content.
std::vector<std::pair<std::string, std::string>> ExpectedFiles(Format format,
                                                               const std::string& basePath) {
    if (format == Format::Jam) {
        return {{".JDT", ""},
                {".JDX", ""},
                {".MSI", "\x01\x01"},
                {".JHR", JamHeaderBytes(FixedTime)},
                {".JLR", ""}};
    }
    return {{".SQL", ""},
            {".SQI", ""},
            {".MSI", "\x01\x01"},
            {".SQD", SquishHeaderBytes(basePath, 500, 30)}};
}

class MessageBaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetPc();
        ClearIoFaults();
        SetClockOverride(FixedClock);
        dir = MakeTempDir("msgb");
    }
    void TearDown() override {
        ClearIoFaults();
        SetClockOverride(nullptr);
        RemoveTree(dir);
    }
    std::string dir;
};

TEST_F(MessageBaseTest, BothFormatsWriteExactlyTheirFiles) {
    for (Format format : {Format::Jam, Format::Squish}) {
        SCOPED_TRACE(format == Format::Jam ? "JAM" : "Squish");
        std::string basePath = dir + (format == Format::Jam ? "FIDONET" : "fidoNews");
        ASSERT_EQ(Create(format, basePath), BaseOutcome::Ready);
        auto expected = ExpectedFiles(format, basePath);
        std::map<std::string, std::string> wanted;
        for (const auto& [extension, content] : expected) {
            wanted[fs::path(basePath).filename().string() + extension] = content;
        }
        auto actual = DirectoryFiles(dir);
        EXPECT_EQ(actual, wanted);
        for (const auto& [name, content] : wanted) {
            fs::remove(dir + name);
        }
    }
}

// Lower-case extensions: the same files under lower-case extensions, reported
// as created; a base whose files exist in upper case is still found.
TEST_F(MessageBaseTest, LowerCaseExtensionsAtCreationOnly) {
    constexpr ExtensionCase Lower = ExtensionCase::Lower;
    for (Format format : {Format::Jam, Format::Squish}) {
        SCOPED_TRACE(format == Format::Jam ? "JAM" : "Squish");
        const std::string basePath = dir + "FIDONET";
        BaseCreationReport report;
        ASSERT_EQ(format == Format::Jam
                      ? CreateJamBase(basePath.c_str(), {}, &report, Lower)
                      : CreateSquishBase(basePath.c_str(), {500, 30}, &report, Lower),
                  BaseOutcome::Ready);
        std::map<std::string, std::string> wanted;
        std::vector<std::string> reported;
        for (const auto& [extension, content] : ExpectedFiles(format, basePath)) {
            std::string lower = extension;
            for (char& ch : lower) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            wanted["FIDONET" + lower] = content;
            reported.push_back(lower);
        }
        EXPECT_EQ(DirectoryFiles(dir), wanted);
        std::vector<std::string> made;
        for (const BaseFileMade& file : report.made) {
            made.push_back(file.extension);
        }
        EXPECT_EQ(made, reported);
        for (const auto& [name, content] : wanted) {
            fs::remove(dir + name);
        }

        const std::string upper = "FIDONET" + ExpectedFiles(format, basePath).back().first;
        WriteFile(dir + upper, "an older base");
        EXPECT_EQ(format == Format::Jam
                      ? CreateJamBase(basePath.c_str(), {}, nullptr, Lower)
                      : CreateSquishBase(basePath.c_str(), {500, 30}, nullptr, Lower),
                  BaseOutcome::Ready);
        EXPECT_EQ(DirectoryFiles(dir),
                  (std::map<std::string, std::string>{{upper, "an older base"}}));
        fs::remove(dir + upper);
    }
}

// The fields a reader looks at first, each at its offset: the creation time
// taken now, the password CRC of no password, the first message number.
TEST_F(MessageBaseTest, JamHeaderFieldsSitAtTheirOffsets) {
    SetClockOverride(nullptr);
    int32_t before = DosTime();
    ASSERT_EQ(CreateJamBase((dir + "NOW").c_str()), BaseOutcome::Ready);
    int32_t after = DosTime();
    std::string header = ReadFile(dir + "NOW.JHR");
    ASSERT_EQ(header.size(), 1024u);
    uint32_t stamp = ReadLe32(header, 4);
    EXPECT_GE(stamp, static_cast<uint32_t>(before));
    EXPECT_LE(stamp, static_cast<uint32_t>(after));
    EXPECT_EQ(header.substr(8, 8), Zeros(8)) << "modification counter, active messages";
    EXPECT_EQ(header.substr(16, 4), std::string("\xFF\xFF\xFF\xFF", 4)) << "password CRC";
    EXPECT_EQ(header.substr(20, 4), std::string("\x01\x00\x00\x00", 4)) << "base message number";
}

TEST_F(MessageBaseTest, SquishLimitsAreWidenedWithTheirSign) {
    struct Case {
        int16_t maxMessages;
        uint16_t maxDays;
        std::string bytes124;  // maxMessages (4 bytes), maxDays (2), frame header size (2)
    };
    const Case cases[] = {
        {500, 30, std::string("\xF4\x01\x00\x00\x1E\x00\x1C\x00", 8)},
        {0, 0, std::string("\x00\x00\x00\x00\x00\x00\x1C\x00", 8)},
        {32767, 65535, std::string("\xFF\x7F\x00\x00\xFF\xFF\x1C\x00", 8)},
        {-32768, 1, std::string("\x00\x80\xFF\xFF\x01\x00\x1C\x00", 8)},
        {-1, 0x8000, std::string("\xFF\xFF\xFF\xFF\x00\x80\x1C\x00", 8)},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string basePath = dir + "LIMIT" + std::to_string(n++);
        ASSERT_EQ(CreateSquishBase(basePath.c_str(), {c.maxMessages, c.maxDays}),
                  BaseOutcome::Ready);
        std::string header = ReadFile(basePath + ".SQD");
        ASSERT_EQ(header.size(), 256u);
        EXPECT_EQ(header.substr(124, 8), c.bytes124) << "maxMessages " << c.maxMessages;
        EXPECT_EQ(header, SquishHeaderBytes(basePath, c.maxMessages, c.maxDays));
    }
}

TEST_F(MessageBaseTest, SquishPathFieldHoldsOnlyItsOwnPath) {
    // A long path first, then a shorter one: nothing of the first may remain.
    std::string longPath = dir + "nested-directory-name/" + "LONGBASE";
    std::string shortPath = dir + "b";
    fs::create_directory(dir + "nested-directory-name");
    ASSERT_EQ(CreateSquishBase(longPath.c_str(), {1, 1}), BaseOutcome::Ready);
    ASSERT_EQ(CreateSquishBase(shortPath.c_str(), {1, 1}), BaseOutcome::Ready);
    std::string header = ReadFile(shortPath + ".SQD");
    ASSERT_EQ(header.size(), 256u);
    EXPECT_EQ(header.substr(24, 80), shortPath + Zeros(80 - shortPath.size()));

    // A path longer than the field keeps 79 characters and its zero byte.
    std::string deep = dir + std::string(90 - dir.size(), 'd');
    ASSERT_EQ(CreateSquishBase(deep.c_str(), {1, 1}), BaseOutcome::Ready);
    header = ReadFile(deep + ".SQD");
    EXPECT_EQ(header.substr(24, 80), deep.substr(0, 79) + Zeros(1));
    EXPECT_EQ(header, SquishHeaderBytes(deep, 1, 1));
}

TEST_F(MessageBaseTest, EmptyBaseNameNamesFilesByTheDirectory) {
    std::string squishDir = MakeTempDir("msgbsq");
    ASSERT_EQ(CreateJamBase(dir.c_str()), BaseOutcome::Ready);
    ASSERT_EQ(CreateSquishBase(squishDir.c_str(), {500, 30}), BaseOutcome::Ready);
    std::map<std::string, std::string> jam;
    std::map<std::string, std::string> squish;
    for (const auto& [extension, content] : ExpectedFiles(Format::Jam, dir)) {
        jam[extension] = content;
    }
    for (const auto& [extension, content] : ExpectedFiles(Format::Squish, squishDir)) {
        squish[extension] = content;
    }
    EXPECT_EQ(DirectoryFiles(dir), jam);
    EXPECT_EQ(DirectoryFiles(squishDir), squish);
    RemoveTree(squishDir);
}

TEST_F(MessageBaseTest, MissingDirectoryGivesFailureAndLeavesNothing) {
    for (Format format : {Format::Jam, Format::Squish}) {
        EXPECT_EQ(Create(format, dir + "nowhere/BASE"), BaseOutcome::Failed);
        EXPECT_TRUE(DirectoryFiles(dir).empty());
    }
}

// A fault at each file in turn, by open, write and close: the files before it
// were tried (that is the order), those after it never, and nothing is left.
TEST_F(MessageBaseTest, FailureAtAnyFileUndoesTheWholeBase) {
    struct Fault {
        IoOperation operation;
        const char* name;
        int error;
        int partialBytes;
    };
    const Fault faults[] = {
        {IoOperation::Open, "open", EACCES, 0},
        {IoOperation::Open, "open (appeared meanwhile)", EEXIST, 0},
        {IoOperation::Write, "write", ENOSPC, 0},
        {IoOperation::Write, "short write", ENOSPC, 1},
        {IoOperation::Close, "close", EIO, 0},
    };
    for (Format format : {Format::Jam, Format::Squish}) {
        std::string basePath = dir + "ECHO";
        auto files = ExpectedFiles(format, basePath);
        for (size_t failing = 0; failing < files.size(); ++failing) {
            for (const Fault& fault : faults) {
                bool hasContent = !files[failing].second.empty();
                if (fault.operation == IoOperation::Write && !hasContent) {
                    continue;  // an empty file is never written
                }
                std::string failingName = "ECHO" + files[failing].first;
                SCOPED_TRACE(failingName + ": " + fault.name);
                ClearIoFaults();
                InjectIoFault(fault.operation, failingName.c_str(), 1, fault.error,
                              fault.partialBytes);
                EXPECT_EQ(Create(format, basePath), BaseOutcome::Failed);
                for (size_t i = 0; i < files.size(); ++i) {
                    std::string name = "ECHO" + files[i].first;
                    EXPECT_EQ(IoOperationCount(IoOperation::Open, name.c_str()),
                              i <= failing ? 1 : 0)
                        << name;
                }
                EXPECT_TRUE(DirectoryFiles(dir).empty());
            }
        }
    }
}

// A file of the base made by someone else while the call runs (here, while
// the JAM header takes its time stamp): the exclusive create finds it, the
// call removes only the files it made and gives 1, and that file stays as it was.
std::string racingFile;
int32_t ClockThatMakesAFile() {
    WriteFile(racingFile, "someone else's header");
    return FixedClock();
}

TEST_F(MessageBaseTest, FileThatAppearsMeanwhileIsKeptAndTheCallUndone) {
    racingFile = dir + "RACE.JHR";
    SetClockOverride(ClockThatMakesAFile);
    EXPECT_EQ(CreateJamBase((dir + "RACE").c_str()), BaseOutcome::Failed);
    EXPECT_EQ(DirectoryFiles(dir),
              (std::map<std::string, std::string>{{"RACE.JHR", "someone else's header"}}));
}

// Any one file of a base already there, under a name of other letter case:
// nothing is created or changed, and the base counts as there.
TEST_F(MessageBaseTest, ExistingFileKeepsTheBaseUntouched) {
    for (Format format : {Format::Jam, Format::Squish}) {
        for (const auto& [extension, content] : ExpectedFiles(format, dir + "Keep")) {
            std::string lower = extension;
            for (char& ch : lower) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            std::string existing = "keep" + lower;
            SCOPED_TRACE(existing);
            WriteFile(dir + existing, "messages of an older base\x80\xFF");
            std::map<std::string, std::string> before = DirectoryFiles(dir);
            EXPECT_EQ(Create(format, dir + "KEEP"), BaseOutcome::Ready);
            EXPECT_EQ(DirectoryFiles(dir), before);
            fs::remove(dir + existing);
        }
    }
}

// A base file name taken by a symbolic link to a file elsewhere: the file it
// points to is never written or made, and the link stays as it was.
TEST_F(MessageBaseTest, SymbolicLinkIsNeverWrittenThrough) {
    std::string outside = MakeTempDir("msgbout");
    WriteFile(outside + "victim", "precious");
    struct Case {
        Format format;
        std::string linkName;
        std::string target;
    };
    const Case cases[] = {
        {Format::Jam, "LINKED.JHR", outside + "victim"},
        {Format::Jam, "LINKED.JDT", outside + "absent"},
        {Format::Squish, "LINKED.SQD", outside + "victim"},
        {Format::Squish, "LINKED.SQL", outside + "absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linkName + " -> " + c.target);
        fs::create_symlink(c.target, dir + c.linkName);
        EXPECT_EQ(Create(c.format, dir + "LINKED"), BaseOutcome::Ready);
        std::map<std::string, std::string> expected = {{c.linkName, "->" + c.target}};
        EXPECT_EQ(DirectoryFiles(dir), expected);
        EXPECT_EQ(DirectoryFiles(outside),
                  (std::map<std::string, std::string>{{"victim", "precious"}}));
        fs::remove(dir + c.linkName);
    }
    RemoveTree(outside);
}

}  // namespace
