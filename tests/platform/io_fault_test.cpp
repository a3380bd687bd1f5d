#include "host/io_faults.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/test_seams.h"
#include "platform/dos_path.h"
#include "tests/platform/platform_fixture.h"

namespace {

using IoFaults = TempDirTest;

TEST_F(IoFaults, OpenCloseAndTruncateFailOnTheNthCall) {
    WriteBytes("Base.JHR", "header");
    InjectIoFault(IoOperation::Open, "base.jhr", 2, EACCES);
    DosFile* first = DosOpen(Path("Base.JHR").c_str(), "rb");
    ASSERT_NE(first, nullptr);
    errno = 0;
    EXPECT_EQ(DosOpen(Path("Base.JHR").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    DosFile* third = DosOpen(Path("Base.JHR").c_str(), "ab");  // the fault fired once
    ASSERT_NE(third, nullptr);
    // Another file's operations neither count nor fail.
    WriteBytes("OTHER.JHR.BAK", "x");
    EXPECT_NE(DosOpen(Path("OTHER.JHR.BAK").c_str(), "rb"), nullptr);
    EXPECT_EQ(IoOperationCount(IoOperation::Open, "BASE.JHR"), 3);
    EXPECT_EQ(IoOperationCount(IoOperation::Open, ".jhr"), 3);

    InjectIoFault(IoOperation::Truncate, "BASE.JHR", 1, EIO);
    EXPECT_EQ(DosTruncate(third, 2), -1);
    EXPECT_EQ(DosError(third), 1);
    EXPECT_EQ(ReadBytes("Base.JHR"), "header");
    EXPECT_EQ(DosTruncate(third, 2), 0);
    EXPECT_EQ(ReadBytes("Base.JHR"), "he");

    InjectIoFault(IoOperation::Close, "BASE.JHR", 1, EIO);
    EXPECT_EQ(DosClose(first), -1);
    EXPECT_EQ(DosClose(third), 0);
    EXPECT_EQ(IoOperationCount(IoOperation::Close, "Base.JHR"), 2);
    ClearIoFaults();
    EXPECT_EQ(IoOperationCount(IoOperation::Open, "BASE.JHR"), 0);
}

TEST_F(IoFaults, WriteFaultLetsPartialBytesThroughThenFails) {
    InjectIoFault(IoOperation::Write, "MAREAS.DAT", 2, ENOSPC, 100);
    DosFile* file = DosOpen(Path("MAREAS.DAT").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string record(380, 'r');
    ASSERT_EQ(DosWrite(record.data(), 380, 1, file), 1u);
    EXPECT_EQ(DosFlush(file), 0);
    ASSERT_EQ(DosWrite(record.data(), 380, 1, file), 1u);
    errno = 0;
    EXPECT_EQ(DosFlush(file), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ReadBytes("MAREAS.DAT").size(), 480u);
    EXPECT_EQ(IoOperationCount(IoOperation::Write, "MAREAS.DAT"), 2);
    // Cutting the partial record off is the caller's repair.
    EXPECT_EQ(DosTruncate(file, 380), 0);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(ReadBytes("MAREAS.DAT"), record);
}

// A failed read ends the stream for every way of reading until a rewind:
// the bytes after a lost block never read as if they followed those before.
TEST_F(IoFaults, ReadFaultEndsTheStreamUntilRewind) {
    WriteBytes("ECHOES.NA", std::string(5000, 'a') + "TAIL");
    InjectIoFault(IoOperation::Read, "echoes.na", 2, EIO);
    DosFile* file = DosOpen(Path("ECHOES.NA").c_str(), "rt");
    ASSERT_NE(file, nullptr);
    std::string got(5000, '\0');
    ASSERT_EQ(DosRead(got.data(), 1, got.size(), file), 4096u);
    EXPECT_EQ(DosError(file), 1);
    EXPECT_EQ(DosGetc(file), DosEndOfFile);
    char word[8];
    EXPECT_EQ(DosScanWord(file, word, sizeof word), 0);
    char line[8];
    EXPECT_EQ(DosReadLine(line, sizeof line, file), nullptr);
    EXPECT_EQ(IoOperationCount(IoOperation::Read, "ECHOES.NA"), 2);
    ASSERT_EQ(DosRewind(file), 0);
    EXPECT_EQ(DosError(file), 0);
    EXPECT_EQ(DosRead(got.data(), 1, got.size(), file), 5000u);
    EXPECT_EQ(DosClose(file), 0);
}

// The other operations each fail where the stream or path call reports it.
// Each case starts from no kept directories or listings.
TEST_F(IoFaults, EveryOtherOperationIsInjectable) {
    WriteBytes("Base.JHR", "header");
    const std::string directoryName = std::filesystem::path(dir).filename().string();
    struct Case {
        const char* name;
        IoOperation operation;
        std::string file;
        int nth;
        int reportedError;
        bool (*failed)(const std::string& root);
    };
    const Case cases[] = {
        // A name in another case is found only by listing the directory.
        {"directory listing", IoOperation::ListDirectory, "", 1, EIO,
         [](const std::string& root) { return DosFileExists((root + "/BASE.jhr").c_str()) == 0; }},
        {"seek", IoOperation::Seek, "BASE.JHR", 1, EIO,
         [](const std::string& root) {
             DosFile* file = DosOpen((root + "/Base.JHR").c_str(), "rb");
             const bool failed = DosTell(file) == -1;
             DosClose(file);
             return failed;
         }},
        {"fstat at the open", IoOperation::FileStatus, "BASE.JHR", 1, EIO,
         [](const std::string& root) {
             return DosOpen((root + "/Base.JHR").c_str(), "rb") == nullptr;
         }},
        // The directory's second stat: the first resolves it as a component of
        // the path, the second checks it before it is listed for the name.
        {"stat", IoOperation::PathStatus, directoryName, 2, EIO,
         [](const std::string& root) { return DosFileExists((root + "/BASE.jhr").c_str()) == 0; }},
        {"unlink", IoOperation::Unlink, "BASE.JHR", 1, EIO,
         [](const std::string& root) { return DosRemove((root + "/Base.JHR").c_str()) == -1; }},
        {"flock", IoOperation::LockExclusive, "BASE.JHR", 1, EIO,
         [](const std::string& root) {
             return DosHoldExclusive((root + "/Base.JHR").c_str()) == -1;
         }},
    };
    for (const Case& c : cases) {
        ClearIoFaults();
        ForgetDosPaths();
        InjectIoFault(c.operation, c.file.c_str(), c.nth, EIO);
        errno = 0;
        EXPECT_TRUE(c.failed(dir)) << "case " << c.name;
        EXPECT_EQ(errno, c.reportedError) << "case " << c.name;
        EXPECT_GE(IoOperationCount(c.operation, c.file.c_str()), c.nth) << "case " << c.name;
        EXPECT_EQ(ReadBytes("Base.JHR"), "header") << "case " << c.name;
        DosCloseAll();
    }
    ClearIoFaults();
    ForgetDosPaths();
    EXPECT_EQ(DosRemove(Path("Base.JHR").c_str()), 0);
}

// An interrupted lock is asked for again; a lock held elsewhere is reported
// as such, and the descriptor opened for it is closed.
TEST_F(IoFaults, HoldRetriesAnInterruptedLockAndReportsOneHeldElsewhere) {
    WriteBytes("MAREAS.DAT", "records");
    InjectIoFault(IoOperation::LockExclusive, "MAREAS.DAT", 1, EINTR);
    EXPECT_EQ(DosHoldExclusive(Path("MAREAS.DAT").c_str()), 0);
    EXPECT_EQ(IoOperationCount(IoOperation::LockExclusive, "MAREAS.DAT"), 2);
    DosReleaseHold();

    // Held elsewhere by a run: neither lock can be had.
    InjectIoFault(IoOperation::LockExclusive, "MAREAS.DAT", 1, EWOULDBLOCK);
    InjectIoFault(IoOperation::LockShared, "MAREAS.DAT", 1, EWOULDBLOCK);
    const int closesBefore = IoOperationCount(IoOperation::Close, "MAREAS.DAT");
    EXPECT_EQ(DosHoldExclusive(Path("MAREAS.DAT").c_str()), -1);
    EXPECT_EQ(FileFailureReason(DosLastOpenFailure()), DosHeldElsewhereReason);
    EXPECT_EQ(IoOperationCount(IoOperation::Close, "MAREAS.DAT") - closesBefore, 1);
}

// A flush whose directory can no longer be opened flushes every file system
// instead, and still counts as the one flush of that file system.
TEST_F(IoFaults, FlushWithoutItsDirectoryFlushesEverything) {
    ClearFlushFaults();
    TakeWrittenFileSystemsAsFlushed();
    DosFile* file = DosOpen(Path("F.JHR").c_str(), "wbx");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DosClose(file), 0);
    const std::string directoryName = std::filesystem::path(dir).filename().string();
    InjectIoFault(IoOperation::Open, directoryName.c_str(), 1, EACCES);
    EXPECT_EQ(DosCommitWrites(), 0);
    EXPECT_EQ(FileSystemFlushCount(), 1);
    EXPECT_EQ(IoOperationCount(IoOperation::Open, directoryName.c_str()), 1);
    ClearFlushFaults();
    TakeWrittenFileSystemsAsFlushed();
}

}  // namespace
