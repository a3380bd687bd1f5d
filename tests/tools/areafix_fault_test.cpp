// zovekcfg areafix in-process, and where its secrets go: a request that
// cannot be written whole leaves no file behind (its writes failing, the
// program killed by SIGKILL or stopped by a file size limit while it
// writes), no core can be dumped while the passwords are in memory, and no
// copy of them is left in its memory once it is done.
//
// The passwords are kept here shifted by one (each byte + 1), never as
// themselves, so that the test's own memory holds no copy for the search of
// the process's memory to find.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_io.h"
#include "host/io_faults.h"
#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tools/zovekcfg/areafix_command.h"

namespace {

namespace fs = std::filesystem;

// "Hush-5ecret!Areafix" and "Pk7#wipe", each byte + 1.
constexpr std::string_view ShiftedAreafixPassword = "Ivti.6fdsfu\"Bsfbgjy";
constexpr std::string_view ShiftedPacketPassword = "Ql8$xjqf";
constexpr std::string_view ShiftedPasswords[] = {ShiftedAreafixPassword, ShiftedPacketPassword};
constexpr size_t EchoCount = 60;  // a packet of some kilobytes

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

// Whether bytes hold the password that shifted is.
bool HoldsShifted(const char* bytes, size_t length, std::string_view shifted) {
    const char first = static_cast<char>(shifted[0] - 1);
    for (size_t at = 0; at + shifted.size() <= length; ++at) {
        const void* next = std::memchr(bytes + at, first, length - at);
        if (next == nullptr) {
            return false;
        }
        at = static_cast<size_t>(static_cast<const char*>(next) - bytes);
        if (at + shifted.size() > length) {
            return false;
        }
        size_t same = 0;
        while (same < shifted.size() && static_cast<char>(bytes[at + same] + 1) == shifted[same]) {
            ++same;
        }
        if (same == shifted.size()) {
            return true;
        }
    }
    return false;
}

// Read straight into a buffer that is wiped after, so that the test keeps
// no copy of what it found.
bool FileHoldsAPassword(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        ADD_FAILURE() << path << ": " << std::strerror(errno);
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(info.st_size));
    const ssize_t got = read(fd, bytes.data(), bytes.size());
    close(fd);
    bool holds = false;
    for (const std::string_view shifted : ShiftedPasswords) {
        holds = holds ||
                HoldsShifted(bytes.data(), static_cast<size_t>(std::max<ssize_t>(got, 0)), shifted);
    }
    explicit_bzero(bytes.data(), bytes.size());
    return holds;
}

// The password shifted is, and a line end, written to path a byte at a time.
void WriteShiftedLine(const std::string& path, std::string_view shifted) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    for (const char byte : shifted) {
        const char c = static_cast<char>(byte - 1);
        ASSERT_EQ(write(fd, &c, 1), 1);
    }
    ASSERT_EQ(write(fd, "\n", 1), 1);
    close(fd);
}

// Whether any readable mapping of this process holds either password in a
// page that is in memory (a page never touched is all zero): read through
// /proc/self/mem, which no sanitizer's poisoning of freed memory stops,
// into a buffer of its own mapping, which is left out.
bool MemoryHoldsAPassword() {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t ChunkPages = 256;
    const size_t chunk = ChunkPages * page;
    // A larger mapping is a reservation (the sanitizers' shadow), not data.
    constexpr uintptr_t LargestMapping = uintptr_t{1} << 32;
    char* buffer = static_cast<char*>(
        mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(buffer, MAP_FAILED);
    const int memory = open("/proc/self/mem", O_RDONLY);
    EXPECT_GE(memory, 0);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool found = false;
    while (!found && std::getline(maps, line)) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &start, &end, permissions) !=
                3 ||
            permissions[0] != 'r' || end - start > LargestMapping ||
            reinterpret_cast<uintptr_t>(buffer) == start ||
            line.find("[vvar") != std::string::npos ||
            line.find("[vsyscall]") != std::string::npos) {
            continue;
        }
        std::vector<unsigned char> resident((end - start) / page);
        if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) {
            continue;
        }
        // Each run of pages in memory, read a chunk at a time; a run's
        // chunks overlap so that no password is cut in two.
        const size_t overlap = ShiftedAreafixPassword.size();
        for (size_t i = 0; i < resident.size() && !found;) {
            if ((resident[i] & 1) == 0) {
                ++i;
                continue;
            }
            size_t pages = 1;
            while (pages < ChunkPages && i + pages < resident.size() &&
                   (resident[i + pages] & 1) != 0) {
                ++pages;
            }
            const uintptr_t at = start + i * page;
            const ssize_t got = pread(memory, buffer, pages * page, static_cast<off_t>(at));
            for (const std::string_view shifted : ShiftedPasswords) {
                found =
                    found || (got > 0 && HoldsShifted(buffer, static_cast<size_t>(got), shifted));
            }
            i += pages == ChunkPages ? pages - (overlap + page - 1) / page : pages;
        }
    }
    close(memory);
    munmap(buffer, chunk);
    return found;
}

// The host's calls, with a seam at the packet's writes: what the process
// is like there, and whether it may make unnamed files.
struct Seam {
    bool refuseUnnamedFiles = false;
    bool killMidWrite = false;
    int dumpableAtWrite = -1;
};
Seam seam;

int SeamOpen(const char* hostPath, int flags, mode_t permissions) {
    if (seam.refuseUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return PosixHostIo().open(hostPath, flags, permissions);
}

ssize_t SeamWrite(int fd, const char* hostPath, const void* bytes, size_t length) {
    if (std::string_view(hostPath).ends_with(".pkt.tmp")) {
        seam.dumpableAtWrite = prctl(PR_GET_DUMPABLE);
        if (seam.killMidWrite) {
            PosixHostIo().write(fd, hostPath, bytes, length / 2);
            raise(SIGKILL);
        }
    }
    return PosixHostIo().write(fd, hostPath, bytes, length);
}

const HostIo& SeamIo() {
    static HostIo io = [] {
        HostIo table = PosixHostIo();
        table.open = SeamOpen;
        table.write = SeamWrite;
        return table;
    }();
    return io;
}

class AreafixSecrets : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir("afsecret");
        fs::create_directory(dir + "out");
        std::string journal =
            JournalLine{"run", {{"id", "1"}, {"started", "2026-12-24T06:20:00Z"}, {"size", "0"}}}
                .Text();
        for (size_t i = 0; i < EchoCount; ++i) {
            journal += JournalLine{
                "area",
                {{"run", "1"},
                 {"seq", std::to_string(i + 1)},
                 {"tag", "SOME.LONGER.ECHO.TAG." + std::to_string(i)},
                 {"files",
                  ""}}}.Text();
        }
        WriteFile(dir + JournalFileName, journal);
        WriteShiftedLine(dir + "pw", ShiftedAreafixPassword);
        WriteShiftedLine(dir + "pkt", ShiftedPacketPassword);
        previous = ChangeDirectory(dir);
        seam = Seam{};
    }
    void TearDown() override {
        SetHostIo(nullptr);
        ClearIoFaults();
        ChangeDirectory(previous);
        RemoveTree(dir);
    }

    // No file but the two password files holds a password, and out/ holds
    // nothing, or only the uplink's busy flag that a SIGKILL leaves.
    void ExpectNoPasswordLeft(bool busyFlagLeft = false) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name != "pw" && name != "pkt") {
                EXPECT_FALSE(FileHoldsAPassword(entry.path().string())) << entry.path();
            }
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir + "out")) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, busyFlagLeft ? std::vector<std::string>{"00c80064.bsy"}
                                      : std::vector<std::string>{});
    }

    std::string dir;
    std::string previous;
};

const char* const PacketArguments =
    "--uplink 2:200/100 --from 2:200/108.7 --password-file pw --packet-password-file pkt "
    "--packet out";
const char* const OutboundArguments =
    "--uplink 2:200/100 --from 2:200/108.7 --password-file pw --packet-password-file pkt "
    "--outbound out";

// A write that fails part-way, a flush or a close that fails: nothing is
// left, neither the packet nor a temporary file, whether the file system
// makes unnamed files or the packet is written under a temporary name.
TEST_F(AreafixSecrets, AFailedWriteLeavesNoFile) {
    struct Case {
        const char* name;
        IoOperation operation;
        int error;
        int partialBytes;
        bool unnamedFiles;
    };
    const Case cases[] = {
        {"disk full part-way", IoOperation::Write, ENOSPC, 40, true},
        {"flush fails", IoOperation::FlushFile, EIO, 0, true},
        {"disk full part-way, no unnamed files", IoOperation::Write, ENOSPC, 40, false},
        {"flush fails, no unnamed files", IoOperation::FlushFile, EIO, 0, false},
        {"close fails, no unnamed files", IoOperation::Close, EIO, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* arguments : {PacketArguments, OutboundArguments}) {
            SCOPED_TRACE(arguments);
            ClearIoFaults();
            if (!c.unnamedFiles) {
                // O_TMPFILE opens the directory itself.
                InjectIoFault(IoOperation::Open, "out", 1, EOPNOTSUPP);
            }
            InjectIoFault(c.operation, ".pkt.tmp", 1, c.error, c.partialBytes);
            EXPECT_EQ(RunAreafix(arguments), CfgExitFailure);
            EXPECT_EQ(IoOperationCount(c.operation, ".pkt.tmp"), 1);
            ExpectNoPasswordLeft();
        }
    }
    // Without a fault the same request is written, once, and holds them.
    ClearIoFaults();
    EXPECT_EQ(RunAreafix(PacketArguments), CfgExitSuccess);
    ASSERT_EQ(std::distance(fs::directory_iterator(dir + "out"), fs::directory_iterator()), 1);
    EXPECT_TRUE(FileHoldsAPassword(fs::directory_iterator(dir + "out")->path().string()));
}

// The packet written whole but its name refused (the link of the unnamed
// file, or the rename from the temporary name, failing): nothing is left.
TEST_F(AreafixSecrets, ANameThatCannotBeGivenLeavesNoFile) {
    struct Case {
        const char* arguments;
        const char* name;  // the end of the name the packet gets
    };
    for (const Case& c : {Case{PacketArguments, ".pkt"}, Case{OutboundArguments, ".out"}}) {
        SCOPED_TRACE(c.arguments);
        for (const bool unnamedFiles : {true, false}) {
            SCOPED_TRACE(unnamedFiles ? "unnamed file" : "temporary name");
            const IoOperation naming = unnamedFiles ? IoOperation::Link : IoOperation::Rename;
            ClearIoFaults();
            if (!unnamedFiles) {
                InjectIoFault(IoOperation::Open, "out", 1, EOPNOTSUPP);
            }
            InjectIoFault(naming, c.name, 1, EIO);
            EXPECT_EQ(RunAreafix(c.arguments), CfgExitFailure);
            EXPECT_EQ(IoOperationCount(naming, c.name), 1);
            ExpectNoPasswordLeft();
        }
    }
}

// The program ended while it writes the packet, in a child process: by
// SIGKILL, which nothing catches, the packet half written to an unnamed
// file that vanishes with the process; by a file size limit, which is a
// failed write (SIGXFSZ held off) whose file is removed, named or not.
TEST_F(AreafixSecrets, AKilledWriteLeavesNoPassword) {
    struct Case {
        const char* name;
        bool killMidWrite;
        rlim_t fileSizeLimit;  // 0: none
        bool refuseUnnamedFiles;
        const char* arguments;
        int signal;      // that ends the child, or 0
        int exitStatus;  // when no signal does
    };
    constexpr rlim_t SmallLimit = 1024;
    const Case cases[] = {
        {"SIGKILL", true, 0, false, PacketArguments, SIGKILL, 0},
        {"SIGKILL, outbound", true, 0, false, OutboundArguments, SIGKILL, 0},
        {"file size limit", false, SmallLimit, false, PacketArguments, 0, CfgExitFailure},
        {"file size limit, no unnamed files", false, SmallLimit, true, PacketArguments, 0,
         CfgExitFailure},
        {"file size limit, outbound, no unnamed files", false, SmallLimit, true, OutboundArguments,
         0, CfgExitFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Nothing of the child's reaches the test's output, which a file
            // size limit would stop anyway.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            seam.killMidWrite = c.killMidWrite;
            seam.refuseUnnamedFiles = c.refuseUnnamedFiles;
            SetHostIo(&SeamIo());
            if (c.fileSizeLimit != 0) {
                const rlimit limit = {c.fileSizeLimit, c.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            _exit(RunAreafix(c.arguments));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.signal != 0) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), c.exitStatus);
        }
        ExpectNoPasswordLeft(c.killMidWrite && c.arguments == OutboundArguments);
        fs::remove_all(dir + "out");
        fs::create_directory(dir + "out");
    }
}

// At the packet's write, the passwords in memory, the process may not dump
// core; once areafix is done it may again.
TEST_F(AreafixSecrets, NoCoreDumpWhileThePasswordsAreInMemory) {
    ASSERT_EQ(prctl(PR_GET_DUMPABLE), 1);
    SetHostIo(&SeamIo());
    EXPECT_EQ(RunAreafix(PacketArguments), CfgExitSuccess);
    EXPECT_EQ(seam.dumpableAtWrite, 0);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 1);
}

// A request into the outbound, another appended to it, one more as a loose
// packet: then no byte of this process's memory holds either password
// (every copy, the subjects and the packets' bytes included, was wiped
// before it was freed), while the packets written hold both.
TEST_F(AreafixSecrets, NoCopyOfThePasswordsIsLeftInMemory) {
    ASSERT_FALSE(MemoryHoldsAPassword())
        << "left by the test or by an earlier request in this process";
    EXPECT_EQ(RunAreafix(OutboundArguments), CfgExitSuccess);
    EXPECT_EQ(RunAreafix(OutboundArguments), CfgExitSuccess);
    EXPECT_EQ(RunAreafix(PacketArguments), CfgExitSuccess);
    EXPECT_FALSE(MemoryHoldsAPassword());
    size_t packets = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir + "out")) {
        if (entry.is_regular_file()) {
            ++packets;
            EXPECT_TRUE(FileHoldsAPassword(entry.path().string())) << entry.path();
        }
    }
    EXPECT_EQ(packets, 2u);  // the .out with both requests, and the .pkt
}

}  // namespace
