// What a run keeps of the host's directories: each directory resolved once,
// and the listing the names of base files are looked up in. The host may
// change under both; these are the changes a kept answer must not hide.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/io_faults.h"
#include "platform/dos.h"
#include "platform/dos_path.h"
#include "platform/test_seams.h"
#include "tests/platform/platform_fixture.h"

namespace {

constexpr int64_t RecentInterval = 100;  // milliseconds a checked listing answers alone
int64_t timer;
int64_t Timer() {
    return timer;
}

class KeptPaths : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::create_directories(Path("bbs/Msgs"));
        setenv("ZOVEK_DRIVE_C", Path("bbs").c_str(), 1);
        ResetDosPaths();
        timer = 0;
        SetTimerOverride(Timer);
    }
    void TearDown() override {
        SetTimerOverride(nullptr);
        unsetenv("ZOVEK_DRIVE_C");
        ResetDosPaths();
        TempDirTest::TearDown();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    void Rename(const std::string& from, const std::string& to) const {
        ASSERT_EQ(std::rename(Path(from).c_str(), Path(to).c_str()), 0);
    }
};

TEST_F(KeptPaths, ADirectoryReplacedInAnotherCaseIsFoundAgain) {
    EXPECT_EQ(ResolveDosPath("C:\\MSGS\\A.JHR").host, Path("bbs/Msgs/A.JHR"));
    Rename("bbs/Msgs", "bbs/old");
    std::filesystem::create_directories(Path("bbs/msgs"));
    EXPECT_EQ(ResolveDosPath("C:\\MSGS\\A.JHR").host, Path("bbs/msgs/A.JHR"));
    EXPECT_EQ(DosFileExists("C:\\MSGS\\A.JHR"), 0);

    // An exclusive create does not look at the directory first: the open
    // that fails finds it again.
    Rename("bbs/msgs", "bbs/older");
    std::filesystem::create_directories(Path("bbs/MSGS"));
    DosFile* file = DosOpen("C:\\MSGS\\B.JHR", "wbx");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_TRUE(Exists("bbs/MSGS/B.JHR"));
    EXPECT_FALSE(Exists("bbs/older/B.JHR"));

    // A directory that is not there is looked for at every use.
    EXPECT_EQ(DosOpen("C:\\NEW\\C.JHR", "wbx"), nullptr);
    std::filesystem::create_directories(Path("bbs/New"));
    file = DosOpen("C:\\NEW\\C.JHR", "wbx");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_TRUE(Exists("bbs/New/C.JHR"));
}

TEST_F(KeptPaths, BaseFileNamesAsThisAndOtherProgramsChangeThem) {
    const char* const names[] = {"C:\\MSGS\\FIDO.JDT", "C:\\MSGS\\FIDO.JHR"};
    EXPECT_EQ(DosAnyFileExists(names, 2), 0);
    DosFile* file = DosOpen("C:\\MSGS\\fido.jhr", "wbx");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(DosAnyFileExists(names, 2), 1) << "made by this program, in another case";
    EXPECT_EQ(DosRemove("C:\\MSGS\\FIDO.JHR"), 0);
    EXPECT_EQ(DosAnyFileExists(names, 2), 0) << "removed by this program";

    WriteBytes("bbs/Msgs/Fido.Jdt", "theirs");
    EXPECT_EQ(DosAnyFileExists(names, 2), 1) << "made by another program";
    std::filesystem::remove(Path("bbs/Msgs/Fido.Jdt"));
    EXPECT_EQ(DosAnyFileExists(names, 2), 0) << "removed by another program";
    WriteBytes("bbs/Msgs/fIDO.jhr", "theirs");
    EXPECT_EQ(DosAnyFileExists(names, 2), 1) << "a later name, in the listing the first checked";
}

// Bases made in turn in one directory: each base's check looks at the
// directory once, the files it then makes cost no look of their own, and the
// directory is not read again for them. What another program makes there
// after this program's last file is still found.
TEST_F(KeptPaths, BasesMadeInTurnLookAtTheDirectoryOncePerBase) {
    const auto makeBase = [](const std::string& base) {
        const std::string jdt = "C:\\MSGS\\" + base + ".JDT";
        const std::string jhr = "C:\\MSGS\\" + base + ".JHR";
        const char* const names[] = {jdt.c_str(), jhr.c_str()};
        EXPECT_EQ(DosAnyFileExists(names, 2), 0) << base;
        for (const char* name : names) {
            DosFile* file = DosOpen(name, "wbx");
            ASSERT_NE(file, nullptr) << name;
            EXPECT_EQ(DosClose(file), 0);
        }
        timer += 1;
    };
    makeBase("FIRST");
    ClearIoFaults();
    for (const char* base : {"ONE", "TWO", "THREE"}) {
        makeBase(base);
    }
    EXPECT_EQ(IoOperationCount(IoOperation::PathStatus, "Msgs"), 3);
    EXPECT_EQ(IoOperationCount(IoOperation::ListDirectory, "Msgs"), 0);
    EXPECT_TRUE(Exists("bbs/Msgs/THREE.JHR"));

    timer += RecentInterval;
    WriteBytes("bbs/Msgs/four.jdt", "theirs");
    const char* const four[] = {"C:\\MSGS\\FOUR.JDT", "C:\\MSGS\\FOUR.JHR"};
    EXPECT_EQ(DosAnyFileExists(four, 2), 1) << "made by another program";
    ClearIoFaults();
}

TEST_F(KeptPaths, AnExclusiveCreateMeetsOtherProgramsFiles) {
    EXPECT_EQ(DosFileExists("C:\\MSGS\\ECHO.JDX"), 0);  // the listing, checked now
    WriteBytes("bbs/Msgs/ECHO.JHR", "theirs");
    WriteBytes("bbs/Msgs/echo.jdx", "theirs");
    // Within the interval: the listing answers, and the host refuses a file
    // of the same name.
    timer += RecentInterval - 1;
    EXPECT_EQ(DosOpen("C:\\MSGS\\ECHO.JHR", "wbx"), nullptr);
    // After it: the directory is looked at again, and the name is matched
    // without regard to case.
    timer += 1;
    EXPECT_EQ(DosOpen("C:\\MSGS\\ECHO.JDX", "wbx"), nullptr);
    EXPECT_EQ(ReadBytes("bbs/Msgs/ECHO.JHR"), "theirs");
    EXPECT_EQ(ReadBytes("bbs/Msgs/echo.jdx"), "theirs");
    EXPECT_FALSE(Exists("bbs/Msgs/ECHO.JDX"));
}

}  // namespace
