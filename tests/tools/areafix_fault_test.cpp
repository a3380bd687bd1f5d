// zovekcfg areafix in-process with the packet's writes failing: a request
// that cannot be written whole leaves no file behind, neither the packet nor
// the temporary file that holds the password.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/io_faults.h"
#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tools/zovekcfg/areafix_command.h"

namespace {

namespace fs = std::filesystem;

int RunAreafix(const std::string& arguments) {
    CLI::App parser{"", "areafix"};
    parser.allow_extras();
    // The options have to be defined before parsing: as extras are allowed, an unknown option
    // would be set aside instead of raising an error. The action runs last, while the parser is
    // still alive.
    const CommandAction action = AreafixCommand.define(&parser);
    // False tells the parser that the string has no program name in front, so its first word
    // counts as an argument.
    parser.parse(arguments, false);
    return action();
}

TEST(AreafixFaults, AFailedWriteLeavesNoFile) {
    struct Case {
        const char* name;
        IoOperation operation;
        int error;
        int partialBytes;
    };
    // One case for each stage at which finishing the file can fail; only the first asks for a
    // partial write.
    const Case cases[] = {
        {"disk full part-way", IoOperation::Write, ENOSPC, 40},
        {"flush fails", IoOperation::FlushFile, EIO, 0},
        {"close fails", IoOperation::Close, EIO, 0},
    };
    const std::string dir = MakeTempDir("affault");
    // The name is appended without a separator, so the temporary directory's path has to end in a
    // slash.
    fs::create_directory(dir + "out");
    WriteFile(
        dir + JournalFileName,
        JournalLine{"run", {{"id", "1"}, {"started", "2026-12-24T06:20:00Z"}, {"size", "0"}}}
                .Text() +
            JournalLine{"area", {{"run", "1"}, {"seq", "1"}, {"tag", "FIDONET"}, {"files", ""}}}
                .Text());
    // The command runs inside the test process, so the relative "out" and the journal are found
    // through the process's own working directory, which is put back at the end along with the
    // environment.
    const std::string previous = ChangeDirectory(dir);
    setenv("ZOVEK_AREAFIX_PASSWORD", "SECRET", 1);
    const std::string arguments = "--uplink 2:200/100 --from 2:200/108.7 --packet out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearIoFaults();
        InjectIoFault(c.operation, ".pkt.tmp", 1, c.error, c.partialBytes);
        EXPECT_EQ(RunAreafix(arguments), CfgExitFailure);
        // Shows that the command got as far as the faulted operation, and did not fail earlier for
        // some other reason, which would also leave the directory empty.
        EXPECT_EQ(IoOperationCount(c.operation, ".pkt.tmp"), 1);
        EXPECT_TRUE(fs::is_empty(dir + "out"));
    }
    // Without a fault the same request is written, once.
    ClearIoFaults();
    EXPECT_EQ(RunAreafix(arguments), CfgExitSuccess);
    // Exactly one entry also means that no temporary file remains beside the packet.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "out"), fs::directory_iterator()), 1);
    unsetenv("ZOVEK_AREAFIX_PASSWORD");
    ChangeDirectory(previous);
    RemoveTree(dir);
}

}  // namespace
