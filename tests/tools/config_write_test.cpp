// zovekcfg's configuration writes in-process, through the I/O fault seam: a
// file replaced keeps its mode, and the new file is flushed to disk before
// the rename puts it in place, so that a failed flush leaves the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "host/io_faults.h"
#include "tests/support/fixtures.h"
#include "tools/zovekcfg/drive_command.h"
#include "tools/zovekcfg/select_command.h"
#include "tools/zovekcfg/set_command.h"

namespace {

namespace fs = std::filesystem;

constexpr mode_t Private = 0600;

int RunCommand(CommandAction (*define)(CLI::App*), const std::string& arguments) {
    CLI::App parser{"", "zovekcfg"};
    parser.allow_extras();
    const CommandAction action = define(&parser);
    parser.parse(arguments, false);
    return action();
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// The names in dir, so that a temporary file left behind shows.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// set, drive and select each replace one of the files with the sysop's mode
// 0600 kept; with the flush of the new file failing, each ends with exit 1
// and leaves the old file as it was, and no temporary file.
TEST(ConfigWrites, KeepTheModeAndFlushBeforeTheRename) {
    struct Case {
        const char* name;
        CommandAction (*define)(CLI::App*);
        std::string arguments;
        std::string file;
    };
    const std::string dir = MakeTempDir("cfgwrite");
    const Case cases[] = {
        {"set", SetCommand.define, "maxMessages=1000", "default.dat"},
        {"drive", DriveCommand.define, "D: " + dir + "drive_d", "zovek.ini"},
        {"select", SelectCommand.define, "only FIDO*", "zovek.ini"},
    };
    fs::create_directory(dir + "drive_d");
    const std::string previous = ChangeDirectory(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir + "zovek.dat", RecordBytes(MakeMainConfig("C:\\TG\\", 1)));
        WriteFile(dir + "default.dat", RecordBytes(DefaultsConfig{}));
        WriteFile(dir + "zovek.ini", "; mine\n[bases]\nextensions = lower\n");
        for (const char* file : {"zovek.dat", "default.dat", "zovek.ini"}) {
            ASSERT_EQ(chmod((dir + file).c_str(), Private), 0);
        }
        const std::vector<std::string> before = Names(dir);
        const std::string old = ReadFile(dir + c.file);

        ClearIoFaults();
        InjectIoFault(IoOperation::FlushFile, "", 1, EIO);
        EXPECT_EQ(RunCommand(c.define, c.arguments), CfgExitFailure);
        EXPECT_EQ(ReadFile(dir + c.file), old);
        EXPECT_EQ(ModeOf(dir + c.file), Private);
        EXPECT_EQ(Names(dir), before);

        ClearIoFaults();
        EXPECT_EQ(RunCommand(c.define, c.arguments), CfgExitSuccess);
        EXPECT_NE(ReadFile(dir + c.file), old);
        EXPECT_EQ(ModeOf(dir + c.file), Private);
        EXPECT_EQ(Names(dir), before);
        // The new file, then the directory that holds its new name.
        EXPECT_EQ(IoOperationCount(IoOperation::FlushFile, ""), 2);
    }
    ClearIoFaults();
    ChangeDirectory(previous);
    RemoveTree(dir);
}

}  // namespace
