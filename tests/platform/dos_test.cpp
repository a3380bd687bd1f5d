#include "platform/dos.h"
#include "platform/test_seams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/host_display.h"
#include "host/io_faults.h"
#include "tests/platform/platform_fixture.h"

namespace {

using namespace std::string_literals;
using DosStreams = TempDirTest;

std::string ReadAllGetc(DosFile* file) {
    std::string out;
    for (int c = DosGetc(file); c != DosEndOfFile; c = DosGetc(file)) {
        out += static_cast<char>(c);
    }
    return out;
}

TEST_F(DosStreams, TextModeDropsEveryCarriageReturnAndStopsAtCtrlZ) {
    WriteBytes("T.TXT",
               "one\r\ntwo\rthree\r\n\x1A"
               "after\r\n"s);
    DosFile* file = DosOpen(Path("T.TXT").c_str(), "rt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAllGetc(file), "one\ntwothree\n");
    EXPECT_EQ(DosEof(file), 1);
    // Nothing after the Ctrl-Z is ever read, by any reader.
    char line[32];
    EXPECT_EQ(DosReadLine(line, sizeof line, file), nullptr);
    char word[16];
    EXPECT_EQ(DosScanWord(file, word, sizeof word), 0);
    char block[8];
    EXPECT_EQ(DosRead(block, 1, sizeof block, file), 0u);
    // Rewind starts over and clears the indicator.
    EXPECT_EQ(DosRewind(file), 0);
    EXPECT_EQ(DosEof(file), 0);
    EXPECT_EQ(DosRead(block, 1, 5, file), 5u);
    EXPECT_EQ(std::string(block, 5), "one\nt");
    EXPECT_EQ(DosClose(file), 0);

    // The same bytes in binary: everything, as it is.
    file = DosOpen(Path("T.TXT").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAllGetc(file), ReadBytes("T.TXT"));
}

TEST_F(DosStreams, ReadCountsWholeBlocksAndSetsEndOfFile) {
    WriteBytes("R.DAT", std::string(380 * 2 + 100, 'r'));
    DosFile* file = DosOpen(Path("R.DAT").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<char> record(380);
    EXPECT_EQ(DosRead(record.data(), 380, 1, file), 1u);
    EXPECT_EQ(DosEof(file), 0);
    EXPECT_EQ(DosRead(record.data(), 380, 1, file), 1u);
    EXPECT_EQ(DosEof(file), 0);
    EXPECT_EQ(DosRead(record.data(), 380, 1, file), 0u);  // only 100 bytes left
    EXPECT_EQ(DosEof(file), 1);
    EXPECT_EQ(DosError(file), 0);
    EXPECT_EQ(DosTell(file), 860);
    EXPECT_EQ(DosRewind(file), 0);
    std::vector<char> big(10000);
    EXPECT_EQ(DosRead(big.data(), 1, big.size(), file), 860u);
    EXPECT_EQ(DosEof(file), 1);
}

TEST_F(DosStreams, WriteModes) {
    WriteBytes("A.DAT", "old");
    DosFile* file = DosOpen(Path("A.DAT").c_str(), "ab");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosWrite("+new", 4, 1, file), 1u);
    EXPECT_EQ(DosTell(file), 7);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(ReadBytes("A.DAT"), "old+new");

    file = DosOpen(Path("A.DAT").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosWrite("x\ny", 1, 3, file), 3u);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(ReadBytes("A.DAT"), "x\ny");

    // A new file that exists, or any symbolic link, is refused untouched.
    EXPECT_EQ(DosOpen(Path("A.DAT").c_str(), "wbx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadBytes("A.DAT"), "x\ny");
    ASSERT_EQ(symlink(Path("A.DAT").c_str(), Path("LINK.JHR").c_str()), 0);
    ASSERT_EQ(symlink(Path("NOWHERE").c_str(), Path("DANGLE.JHR").c_str()), 0);
    EXPECT_EQ(DosOpen(Path("LINK.JHR").c_str(), "wbx"), nullptr);
    EXPECT_EQ(DosOpen(Path("DANGLE.JHR").c_str(), "wbx"), nullptr);
    EXPECT_EQ(ReadBytes("A.DAT"), "x\ny");
    struct stat info;
    EXPECT_NE(lstat(Path("NOWHERE").c_str(), &info), 0);
    file = DosOpen(Path("NEW.JHR").c_str(), "wbx");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(DosFileExists(Path("NEW.JHR").c_str()), 1);

    // Text writing turns LF into CR LF, as DOS does.
    file = DosOpen(Path("W.TXT").c_str(), "wt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosWrite("a\nb\n", 1, 4, file), 4u);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(ReadBytes("W.TXT"), "a\r\nb\r\n");
}

TEST_F(DosStreams, OpenFailures) {
    EXPECT_EQ(DosOpen(Path("MISSING.DAT").c_str(), "rb"), nullptr);
    EXPECT_EQ(DosOpen(dir.c_str(), "rb"), nullptr);  // a directory is no file
    WriteBytes("F.DAT", "f");
    EXPECT_EQ(DosOpen(Path("F.DAT").c_str(), "q"), nullptr);
    EXPECT_EQ(DosOpen(Path("F.DAT").c_str(), "rx"), nullptr);
    EXPECT_NE(DosOpenShared(Path("F.DAT").c_str(), "rb"), nullptr);
}

TEST_F(DosStreams, ScanWordWidthAndWhitespace) {
    // Whitespace is exactly 09h-0Dh and 20h; FFh and 00h are word bytes.
    WriteBytes("W.TXT", "\t\v\f\r\n FIDO\xFFNET\x00X  desc\nABCDEFGHIJ K"s);
    DosFile* file = DosOpen(Path("W.TXT").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char word[8];
    ASSERT_EQ(DosScanWord(file, word, sizeof word), 1);
    EXPECT_EQ(std::string(word), "FIDO\xFFNE");  // width 7: the rest stays
    ASSERT_EQ(DosScanWord(file, word, sizeof word), 1);
    EXPECT_EQ(std::string(word, 3), std::string("T\0X", 3));
    EXPECT_EQ(DosGetc(file), ' ');  // the byte that ended the word stays unread
    ASSERT_EQ(DosScanWord(file, word, sizeof word), 1);
    EXPECT_EQ(std::string(word), "desc");
    EXPECT_EQ(DosGetc(file), '\n');
    ASSERT_EQ(DosScanWord(file, word, sizeof word), 1);
    EXPECT_EQ(std::string(word), "ABCDEFG");
    ASSERT_EQ(DosScanWord(file, word, sizeof word), 1);
    EXPECT_EQ(std::string(word), "HIJ");
    ASSERT_EQ(DosScanWord(file, word, sizeof word), 1);
    EXPECT_EQ(std::string(word), "K");
    EXPECT_EQ(DosEof(file), 1);  // the word ran into the end of the file
    EXPECT_EQ(DosScanWord(file, word, sizeof word), 0);

    WriteBytes("BLANK.TXT", " \n\t \n");
    DosFile* blank = DosOpen(Path("BLANK.TXT").c_str(), "rt");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(DosScanWord(blank, word, sizeof word), 0);
    EXPECT_EQ(DosEof(blank), 1);
}

TEST_F(DosStreams, ReadLineAsFgets) {
    WriteBytes("L.TXT", "abc\r\nlonger line\nlast");
    DosFile* file = DosOpen(Path("L.TXT").c_str(), "rt");
    ASSERT_NE(file, nullptr);
    char line[8];
    ASSERT_NE(DosReadLine(line, sizeof line, file), nullptr);
    EXPECT_EQ(std::string(line), "abc\n");
    ASSERT_NE(DosReadLine(line, sizeof line, file), nullptr);
    EXPECT_EQ(std::string(line), "longer ");  // size - 1 bytes, the rest stays
    ASSERT_NE(DosReadLine(line, sizeof line, file), nullptr);
    EXPECT_EQ(std::string(line), "line\n");
    EXPECT_EQ(DosEof(file), 0);
    ASSERT_NE(DosReadLine(line, sizeof line, file), nullptr);
    EXPECT_EQ(std::string(line), "last");
    EXPECT_EQ(DosEof(file), 1);
    EXPECT_EQ(DosReadLine(line, sizeof line, file), nullptr);
}

// DosReadLineLength and DosRead in blocks give what byte-by-byte reading
// gives, zero bytes counted: across a refill of the stream's buffer, at
// carriage returns, a Ctrl-Z, the size limit, and after a pushed-back byte.
TEST_F(DosStreams, ReadLineLengthReadsAsGetcDoes) {
    const std::string nearRefill(4090, 'x');
    const struct {
        const char* name;
        std::string bytes;
        const char* mode;
    } cases[] = {
        {"line across the refill", nearRefill + "abcdefghij\nnext\n", "rt"},
        {"carriage return at the refill", std::string(4095, 'y') + "\r\nz\r\n", "rt"},
        {"Ctrl-Z inside a line",
         "ab\r\ncd\x1A"
         "ef\n",
         "rt"},
        {"zero byte inside a line", "a\0b\nc"s, "rt"},
        {"binary keeps carriage returns", "a\r\nb\x1A\n", "rb"},
        {"long lines cut at the size", std::string(30, 'q') + "\n" + std::string(9, 'r'), "rt"},
    };
    constexpr size_t LineSize = 12;
    for (const auto& c : cases) {
        WriteBytes("R.TXT", c.bytes);
        DosFile* lines = DosOpen(Path("R.TXT").c_str(), c.mode);
        DosFile* bytes = DosOpen(Path("R.TXT").c_str(), c.mode);
        DosFile* blocks = DosOpen(Path("R.TXT").c_str(), c.mode);
        DosFile* each = DosOpen(Path("R.TXT").c_str(), c.mode);
        // Each stream starts with a byte taken and pushed back.
        for (DosFile* file : {lines, bytes, blocks, each}) {
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(DosUngetc(DosGetc(file), file), static_cast<unsigned char>(c.bytes[0]));
        }
        for (int line = 0;; ++line) {
            std::string expected;
            for (int byte = 0; expected.size() < LineSize - 1;) {
                if ((byte = DosGetc(bytes)) == DosEndOfFile) {
                    break;
                }
                expected += static_cast<char>(byte);
                if (byte == '\n') {
                    break;
                }
            }
            char buffer[LineSize];
            const size_t length = DosReadLineLength(buffer, sizeof buffer, lines);
            ASSERT_EQ(std::string(buffer, length), expected) << c.name << ", line " << line;
            EXPECT_EQ(buffer[length], '\0') << c.name;
            if (length == 0) {
                break;
            }
        }
        EXPECT_EQ(DosEof(lines), DosEof(bytes)) << c.name;

        std::string expected;
        for (int byte = DosGetc(each); byte != DosEndOfFile; byte = DosGetc(each)) {
            expected += static_cast<char>(byte);
        }
        std::string read;
        char block[7];
        for (size_t got = 0; (got = DosRead(block, 1, sizeof block, blocks)) > 0;) {
            read.append(block, got);
        }
        EXPECT_EQ(read, expected) << c.name << ", read in blocks";
        EXPECT_EQ(DosEof(blocks), DosEof(each)) << c.name;
        for (DosFile* file : {lines, bytes, blocks, each}) {
            DosClose(file);
        }
    }
}

TEST_F(DosStreams, UngetcAndTell) {
    WriteBytes("U.DAT", "xyz");
    DosFile* file = DosOpen(Path("U.DAT").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosGetc(file), 'x');
    EXPECT_EQ(DosTell(file), 1);
    EXPECT_EQ(DosUngetc('Q', file), 'Q');
    EXPECT_EQ(DosTell(file), 0);
    EXPECT_EQ(ReadAllGetc(file), "Qyz");
    EXPECT_EQ(DosEof(file), 1);
    EXPECT_EQ(DosUngetc('z', file), 'z');
    EXPECT_EQ(DosEof(file), 0);
}

TEST_F(DosStreams, CloseAllClosesEveryStreamAndFlushesIt) {
    std::vector<DosFile*> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(DosOpen(Path("C" + std::to_string(i)).c_str(), "wb"));
        ASSERT_NE(files.back(), nullptr);
        ASSERT_EQ(DosWrite("data", 4, 1, files.back()), 1u);
    }
    const int countBefore = IoOperationCount(IoOperation::Close, "");
    DosCloseAll();
    EXPECT_EQ(IoOperationCount(IoOperation::Close, "") - countBefore, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadBytes("C" + std::to_string(i)), "data");
    }
    // Standard output and error stay open.
    EXPECT_NE(fcntl(1, F_GETFD), -1);
    EXPECT_NE(fcntl(2, F_GETFD), -1);
    // Every slot is free again.
    for (int i = 0; i < 40; ++i) {
        DosFile* file = DosOpen(Path("C0").c_str(), "rb");
        ASSERT_NE(file, nullptr) << "stream " << i;
    }
    EXPECT_EQ(DosOpen(Path("C0").c_str(), "rb"), nullptr);  // FILES=40 reached
}

TEST_F(DosStreams, RecordsNeverSplitAcrossFlushes) {
    // Whichever write fails, the file holds whole 380-byte records only.
    for (int failing = 1; failing <= 4; ++failing) {
        WriteBytes("MAREAS.DAT", "");
        ClearIoFaults();
        InjectIoFault(IoOperation::Write, "mareas.dat", failing, ENOSPC);
        DosFile* file = DosOpen(Path("MAREAS.DAT").c_str(), "ab");
        ASSERT_NE(file, nullptr);
        std::string record(380, static_cast<char>('a' + failing));
        for (int i = 0; i < 50; ++i) {
            DosWrite(record.data(), record.size(), 1, file);
        }
        EXPECT_EQ(DosError(file), 1) << "failing write " << failing;
        DosClose(file);
        const size_t size = ReadBytes("MAREAS.DAT").size();
        EXPECT_EQ(size % 380, 0u) << "failing write " << failing << ": " << size << " bytes";
        EXPECT_GT(IoOperationCount(IoOperation::Write, "MAREAS.DAT"), failing);
    }
    // A block larger than the buffer goes out in one write of its own.
    ClearIoFaults();
    DosFile* file = DosOpen(Path("BIG.DAT").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string small(100, 's');
    const std::string big(10000, 'b');
    ASSERT_EQ(DosWrite(small.data(), 1, small.size(), file), small.size());
    ASSERT_EQ(DosWrite(big.data(), big.size(), 1, file), 1u);
    EXPECT_EQ(IoOperationCount(IoOperation::Write, "BIG.DAT"), 2);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(ReadBytes("BIG.DAT"), small + big);
}

TEST_F(DosStreams, FlushReportsFailureAndShortWrites) {
    InjectIoFault(IoOperation::Write, "OUT.DAT", 1, EIO, 3);
    DosFile* file = DosOpen(Path("OUT.DAT").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DosWrite("abcdef", 6, 1, file), 1u);
    EXPECT_EQ(DosError(file), 0);
    EXPECT_EQ(DosFlush(file), -1);
    EXPECT_EQ(DosError(file), 1);
    EXPECT_EQ(ReadBytes("OUT.DAT"), "abc");  // the part that landed before the failure
    EXPECT_EQ(DosWrite("gh", 2, 1, file), 1u);
    EXPECT_EQ(DosFlush(file), 0);
    EXPECT_EQ(ReadBytes("OUT.DAT"), "abcgh");
}

TEST_F(DosStreams, TruncateCutsAndAppendGoesOnAtTheNewEnd) {
    WriteBytes("M.DAT", "0123456789");
    DosFile* file = DosOpen(Path("M.DAT").c_str(), "ab");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DosWrite("XYZ", 3, 1, file), 1u);
    EXPECT_EQ(DosTruncate(file, 11), 0);  // flushes first, then cuts
    EXPECT_EQ(ReadBytes("M.DAT"), "0123456789X");
    ASSERT_EQ(DosWrite("!", 1, 1, file), 1u);
    long size = 0;
    int64_t modified = 0;
    ASSERT_EQ(DosFileStamp(file, &size, &modified), 0);
    EXPECT_EQ(size, 12);
    EXPECT_GT(modified, int64_t{1600000000} * 1000000000);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(ReadBytes("M.DAT"), "0123456789X!");
}

TEST_F(DosStreams, ExistsAndRemove) {
    WriteBytes("E.DAT", "e");
    EXPECT_EQ(DosFileExists(Path("E.DAT").c_str()), 1);
    EXPECT_EQ(DosFileExists(Path("e.dat").c_str()), 1);  // matched as opens match
    ASSERT_EQ(symlink("/nonexistent", Path("D.LNK").c_str()), 0);
    EXPECT_EQ(DosFileExists(Path("D.LNK").c_str()), 1);  // an entry, though it leads nowhere
    EXPECT_EQ(DosRemove(Path("e.DAT").c_str()), 0);
    EXPECT_EQ(DosFileExists(Path("E.DAT").c_str()), 0);
    EXPECT_EQ(DosRemove(Path("E.DAT").c_str()), -1);
}

int32_t FixedClock() {
    return 1234567;
}
std::vector<std::string> pauseEvents;

TEST(DosClock, OverridesAndPauseOrder) {
    const int32_t now = DosTime();
    EXPECT_GT(now, 1600000000);
    SetClockOverride(FixedClock);
    EXPECT_EQ(DosTime(), 1234567);
    SetClockOverride(nullptr);
    EXPECT_GE(DosTime(), now);

    pauseEvents.clear();
    HostDisplayHooks hooks{};
    hooks.beforeWait = [] { pauseEvents.push_back("shown"); };
    SetHostDisplayHooks(&hooks);
    SetPauseOverride([](unsigned seconds) { pauseEvents.push_back(std::to_string(seconds)); });
    DosPause(5);
    SetPauseOverride(nullptr);
    SetHostDisplayHooks(nullptr);
    EXPECT_EQ(pauseEvents, (std::vector<std::string>{"shown", "5"}));
}

// A read that may wait (a pipe) first shows the screen; a plain file never does.
TEST_F(DosStreams, AReadThatMayWaitShowsTheScreenFirst) {
    static int shown;
    shown = 0;
    HostDisplayHooks hooks{};
    hooks.beforeWait = [] { ++shown; };
    SetHostDisplayHooks(&hooks);

    WriteBytes("PLAIN.TXT", "plain\n");
    DosFile* plain = DosOpen(Path("PLAIN.TXT").c_str(), "rt");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ReadAllGetc(plain), "plain\n");
    DosClose(plain);
    EXPECT_EQ(shown, 0);

    ASSERT_EQ(mkfifo(Path("PIPE").c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = open(Path("PIPE").c_str(), O_WRONLY);
        _exit(fd >= 0 && write(fd, "piped\n", 6) == 6 ? 0 : 1);
    }
    DosFile* piped = DosOpen(Path("PIPE").c_str(), "rt");
    ASSERT_NE(piped, nullptr);
    EXPECT_EQ(ReadAllGetc(piped), "piped\n");
    DosClose(piped);
    SetHostDisplayHooks(nullptr);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_GE(shown, 1);
}

TEST(DosClock, PauseIsNotShortenedBySignals) {
    struct sigaction action {};
    action.sa_handler = [](int) {};  // no SA_RESTART: the sleep sees EINTR
    struct sigaction previous {};
    sigaction(SIGALRM, &action, &previous);
    const auto start = std::chrono::steady_clock::now();
    ualarm(100000, 0);
    DosPause(1);
    const auto slept = std::chrono::steady_clock::now() - start;
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_GE(slept, std::chrono::seconds(1));
}

TEST_F(DosStreams, ExitShutsDownThenClosesEveryStream) {
    const std::string data = Path("DATA.DAT");
    const std::string marker = Path("SHUTDOWN");
    EXPECT_EXIT(
        {
            static std::string markerPath;
            markerPath = marker;
            HostDisplayHooks hooks{};
            hooks.shutdown = [] { std::ofstream(markerPath) << "down"; };
            SetHostDisplayHooks(&hooks);
            DosFile* file = DosOpen(data.c_str(), "wb");
            DosWrite("buffered", 8, 1, file);
            DosExit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadBytes("DATA.DAT"), "buffered");
    EXPECT_EQ(ReadBytes("SHUTDOWN"), "down");
}

// ---- Commit to stable storage ----------------------------------------------

class DosCommit : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ClearFlushFaults();
        TakeWrittenFileSystemsAsFlushed();
    }
    void TearDown() override {
        ClearFlushFaults();
        TakeWrittenFileSystemsAsFlushed();
        TempDirTest::TearDown();
    }
};

void WriteThrough(const std::string& path, const char* mode, const std::string& bytes) {
    DosFile* file = DosOpen(path.c_str(), mode);
    ASSERT_NE(file, nullptr) << path << " " << mode;
    if (!bytes.empty()) {
        ASSERT_EQ(DosWrite(bytes.data(), bytes.size(), 1, file), 1u);
    }
    ASSERT_EQ(DosClose(file), 0);
}

// A file system is flushed once when a file on it was created, emptied,
// written or cut since the last commit, and not at all when nothing changed.
TEST_F(DosCommit, FlushesEachChangedFileSystemOnce) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> work;
        int flushes;
    };
    const Case cases[] = {
        {"nothing opened", [](const std::string&) {}, 0},
        {"opened for appending, nothing written",
         [](const std::string& d) { WriteThrough(d + "/OLD.DAT", "ab", ""); }, 0},
        {"read only",
         [](const std::string& d) {
             DosFile* file = DosOpen((d + "/OLD.DAT").c_str(), "rb");
             ASSERT_NE(file, nullptr);
             DosClose(file);
         },
         0},
        {"a device", [](const std::string&) { WriteThrough("/dev/null", "wb", "gone"); }, 0},
        {"appended", [](const std::string& d) { WriteThrough(d + "/OLD.DAT", "ab", "rec"); }, 1},
        {"created empty", [](const std::string& d) { WriteThrough(d + "/NEW.JDT", "wbx", ""); }, 1},
        {"emptied", [](const std::string& d) { WriteThrough(d + "/OLD.DAT", "wb", ""); }, 1},
        {"cut",
         [](const std::string& d) {
             DosFile* file = DosOpen((d + "/OLD.DAT").c_str(), "ab");
             ASSERT_NE(file, nullptr);
             EXPECT_EQ(DosTruncate(file, 1), 0);
             DosClose(file);
         },
         1},
        {"many files in two directories of one file system",
         [](const std::string& d) {
             std::filesystem::create_directory(d + "/SUB");
             for (const char* name : {"A.JDT", "A.JHR", "SUB/B.JDT", "SUB/B.JHR"}) {
                 WriteThrough(d + "/" + name, "wbx", "bytes");
             }
             WriteThrough(d + "/OLD.DAT", "ab", "rec");
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("OLD.DAT", "old");
        ClearFlushFaults();
        TakeWrittenFileSystemsAsFlushed();
        c.work(dir);
        EXPECT_EQ(DosCommitWrites(), 0);
        EXPECT_EQ(FileSystemFlushCount(), c.flushes);
        // Committed: a second commit has nothing left to flush.
        EXPECT_EQ(DosCommitWrites(), 0);
        EXPECT_EQ(FileSystemFlushCount(), c.flushes);
        std::filesystem::remove_all(Path("SUB"));
        for (const char* name : {"NEW.JDT", "A.JDT", "A.JHR"}) {
            std::filesystem::remove(Path(name));
        }
    }
}

TEST_F(DosCommit, FlushesEveryFileSystemWritten) {
    const std::string other = "/dev/shm";
    struct stat here {};
    struct stat there {};
    if (stat(dir.c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev || access(other.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system at " << other;
    }
    const std::string elsewhere = other + "/zovek-commit-" + std::to_string(getpid());
    WriteThrough(Path("HERE.JDT"), "wbx", "");
    WriteThrough(elsewhere, "wbx", "x");
    WriteThrough(Path("HERE.JHR"), "wbx", "x");
    EXPECT_EQ(DosCommitWrites(), 0);
    EXPECT_EQ(FileSystemFlushCount(), 2);
    unlink(elsewhere.c_str());
}

TEST_F(DosCommit, SendsOpenStreamsBufferedOutputFirst) {
    DosFile* file = DosOpen(Path("OPEN.DAT").c_str(), "ab");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DosWrite("record", 6, 1, file), 1u);
    EXPECT_EQ(ReadBytes("OPEN.DAT"), "");  // still in the stream's buffer
    EXPECT_EQ(DosCommitWrites(), 0);
    EXPECT_EQ(ReadBytes("OPEN.DAT"), "record");
    EXPECT_EQ(FileSystemFlushCount(), 1);
    EXPECT_EQ(DosClose(file), 0);
}

// A failed flush is reported with its reason, and the file system stays
// unflushed, so a later commit tries it again.
TEST_F(DosCommit, FailedFlushIsReportedAndTriedAgain) {
    WriteThrough(Path("F.JHR"), "wbx", "header");
    InjectFlushFault(1, EIO);
    errno = 0;
    EXPECT_EQ(DosCommitWrites(), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(DosCommitWrites(), 0);
    EXPECT_EQ(FileSystemFlushCount(), 2);
}

}  // namespace
