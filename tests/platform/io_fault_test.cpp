#include "platform/io_faults.h"

#include <cerrno>
#include <string>

#include "platform/dos.h"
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

}  // namespace
