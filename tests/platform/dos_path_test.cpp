#include "platform/dos_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/platform/platform_fixture.h"

namespace {

class DosPaths : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::create_directories(Path("bbs/tg/Data"));
        std::filesystem::create_directories(Path("bbs/tg/data"));
        std::filesystem::create_directories(Path("bbs/tg/DATA"));
        std::filesystem::create_directories(Path("bbs/Msgs"));
        WriteBytes("bbs/tg/data/mareas.dat", "m");
        WriteBytes("bbs/tg/CONFIG.TG", "c");
        setenv("ZOVEK_DRIVE_C", Path("bbs").c_str(), 1);
        setenv("ZOVEK_DRIVE_D", (Path("bbs/tg") + "/").c_str(), 1);
        unsetenv("ZOVEK_DRIVE_Q");
        ResetDosPaths();
    }
    void TearDown() override {
        unsetenv("ZOVEK_DRIVE_C");
        unsetenv("ZOVEK_DRIVE_D");
        TempDirTest::TearDown();
    }
};

TEST_F(DosPaths, Resolution) {
    const std::string bbs = Path("bbs");
    struct {
        std::string dos;
        std::string host;
    } const cases[] = {
        {"C:\\TG\\CONFIG.TG", bbs + "/tg/CONFIG.TG"},
        {"c:\\tg\\config.tg", bbs + "/tg/CONFIG.TG"},
        {"C:/TG/CONFIG.TG", bbs + "/tg/CONFIG.TG"},
        {"C:\\TG\\\\CONFIG.TG", bbs + "/tg/CONFIG.TG"},
        {"\\TG\\CONFIG.TG", bbs + "/tg/CONFIG.TG"},  // a leading '\' is drive C:
        {"C:TG\\CONFIG.TG", bbs + "/tg/CONFIG.TG"},
        {"D:\\CONFIG.TG", bbs + "/tg/CONFIG.TG"},  // the variable's own trailing '/'
        // Exact spelling first, then the first case-blind match in byte order.
        {"C:\\TG\\data\\MAREAS.DAT", bbs + "/tg/data/mareas.dat"},
        {"C:\\TG\\Data\\", bbs + "/tg/Data/"},
        {"C:\\TG\\dAtA\\", bbs + "/tg/DATA/"},
        // Names that do not exist are kept as given, below them too.
        {"C:\\MSGS\\FIDONET.JHR", bbs + "/Msgs/FIDONET.JHR"},
        {"C:\\MSGS\\New\\Sub\\X.JDT", bbs + "/Msgs/New/Sub/X.JDT"},
        {"C:\\", bbs + "/"},
        {"C:", bbs},
        // Host paths, matched the same way.
        {bbs + "/TG/config.tg", bbs + "/tg/CONFIG.TG"},
        {bbs + "/tg\\CONFIG.TG", bbs + "/tg/CONFIG.TG"},
    };
    for (const auto& c : cases) {
        const ResolvedDosPath resolved = ResolveDosPath(c.dos.c_str());
        EXPECT_TRUE(resolved.mapped) << c.dos;
        EXPECT_EQ(resolved.host, c.host) << c.dos;
    }
    EXPECT_EQ(ResolveDosPath("c:\\x").drive, 'C');
    EXPECT_EQ(ResolveDosPath("x").drive, 0);
}

TEST_F(DosPaths, DotsStayInsideTheDrive) {
    const std::string bbs = Path("bbs");
    WriteBytes("SECRET.TXT", "outside every drive");
    struct {
        const char* dos;
        std::string host;
        bool exists;
    } const cases[] = {
        {"C:\\..\\SECRET.TXT", bbs + "/SECRET.TXT", false},
        {"C:\\TG\\..\\..\\..\\SECRET.TXT", bbs + "/SECRET.TXT", false},
        {"\\..\\TG\\config.tg", bbs + "/tg/CONFIG.TG", true},
        {"C:..\\TG\\.\\config.tg", bbs + "/tg/CONFIG.TG", true},
        {"C:\\TG\\..\\MSGS\\", bbs + "/Msgs/", true},
        {"C:\\NEW\\..\\TG\\CONFIG.TG", bbs + "/tg/CONFIG.TG", true},
        {"D:\\..\\..\\config.tg", bbs + "/tg/CONFIG.TG", true},
    };
    for (const auto& c : cases) {
        const ResolvedDosPath resolved = ResolveDosPath(c.dos);
        EXPECT_EQ(resolved.host, c.host) << c.dos;
        EXPECT_EQ(resolved.exists, c.exists) << c.dos;
    }
    EXPECT_EQ(DosOpen("C:\\..\\SECRET.TXT", "rb"), nullptr);
    EXPECT_EQ(DosFileExists("D:\\..\\..\\SECRET.TXT"), 0);
}

TEST_F(DosPaths, RelativeToTheCurrentDirectory) {
    const std::string before = std::filesystem::current_path();
    ASSERT_EQ(chdir(Path("bbs").c_str()), 0);
    const ResolvedDosPath config = ResolveDosPath("TG\\config.TG");
    const ResolvedDosPath fresh = ResolveDosPath("zovek.dat");
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(config.host, "tg/CONFIG.TG");
    EXPECT_EQ(fresh.host, "zovek.dat");
}

TEST_F(DosPaths, OpensFindAndCreateThroughDrives) {
    DosFile* file = DosOpen("c:\\TG\\data\\MAREAS.dat", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosGetc(file), 'm');
    DosClose(file);
    file = DosOpen("C:\\MSGS\\FidoNet.JHR", "wbx");
    ASSERT_NE(file, nullptr);
    DosClose(file);
    EXPECT_TRUE(std::filesystem::exists(Path("bbs/Msgs/FidoNet.JHR")));
    // The same name in another case is the same DOS file.
    EXPECT_EQ(DosOpen("C:\\MSGS\\FIDONET.JHR", "wbx"), nullptr);
    EXPECT_EQ(DosFileExists("c:\\msgs\\fidonet.jhr"), 1);
    EXPECT_EQ(DosRemove("C:\\MSGS\\FIDONET.JHR"), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("bbs/Msgs/FidoNet.JHR")));
}

TEST_F(DosPaths, CaseBlindMatchingFollowsDirectoryChanges) {
    const std::string msgs = Path("bbs/Msgs/");
    auto resolve = [](const char* dos) { return ResolveDosPath(dos).host; };
    EXPECT_EQ(resolve("C:\\MSGS\\ABC.JHR"), msgs + "ABC.JHR");
    DosFile* created = DosOpen("C:\\MSGS\\Abc.JHR", "wbx");
    ASSERT_NE(created, nullptr);
    DosClose(created);
    EXPECT_EQ(resolve("C:\\MSGS\\ABC.jhr"), msgs + "Abc.JHR");
    WriteBytes("bbs/Msgs/zz.TXT", "made by another program");
    EXPECT_EQ(resolve("C:\\MSGS\\ZZ.txt"), msgs + "zz.TXT");
    ASSERT_EQ(rename((msgs + "zz.TXT").c_str(), (msgs + "yy.TXT").c_str()), 0);
    EXPECT_EQ(resolve("C:\\MSGS\\ZZ.txt"), msgs + "ZZ.txt");
    EXPECT_EQ(resolve("C:\\MSGS\\YY.txt"), msgs + "yy.TXT");
    EXPECT_EQ(DosRemove("C:\\MSGS\\abc.jhr"), 0);
    EXPECT_EQ(resolve("C:\\MSGS\\ABC.JHR"), msgs + "ABC.JHR");
}

// A use of a path on a drive nothing maps fails; each drive is given back
// once per run, when the program asks, in the order met; a drive the map
// gives is mapped, its variable winning over it.
TEST_F(DosPaths, UnmappedDriveFailsAndIsReportedOncePerDrive) {
    EXPECT_FALSE(ResolveDosPath("Q:\\X").mapped);
    EXPECT_EQ(TakeUnmappedDrives(), "");  // resolving alone uses nothing
    EXPECT_EQ(DosOpen("Q:\\TG\\CONFIG.TG", "rb"), nullptr);
    EXPECT_EQ(DosOpen("q:\\OTHER", "wb"), nullptr);
    EXPECT_EQ(DosFileExists("Q:\\TG"), 0);
    unsetenv("ZOVEK_DRIVE_C");
    EXPECT_EQ(DosOpen("\\TG\\CONFIG.TG", "rb"), nullptr);
    EXPECT_EQ(TakeUnmappedDrives(), "QC");
    EXPECT_EQ(DosOpen("Q:\\TG\\CONFIG.TG", "rb"), nullptr);
    EXPECT_EQ(TakeUnmappedDrives(), "");

    DriveMap map;
    map['Q' - 'A'] = Path("bbs");
    map['D' - 'A'] = "/not/this";
    SetDriveMap(map);
    EXPECT_EQ(ResolveDosPath("Q:\\TG\\CONFIG.TG").host, Path("bbs") + "/tg/CONFIG.TG");
    EXPECT_EQ(ResolveDosPath("D:\\CONFIG.TG").host, Path("bbs/tg") + "/CONFIG.TG");
    ResetDosPaths();
    EXPECT_FALSE(ResolveDosPath("Q:\\X").mapped);
    EXPECT_EQ(UnmappedDriveText('Q') + "; " + DriveVariableHint('Q'),
              "drive Q: is not mapped to a host directory; set ZOVEK_DRIVE_Q");
}

}  // namespace
