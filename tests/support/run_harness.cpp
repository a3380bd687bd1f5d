#include "tests/support/run_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "host/host_display.h"
#include "host/io_faults.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "run/run.h"
#include "run/run_display.h"
#include "screen/video_state.h"
#include "tests/support/fixtures.h"

namespace {

constexpr int ChildSetupFailed = 120;
constexpr int ChildFellThrough = 121;
constexpr auto WaitStep = std::chrono::milliseconds(2);

std::string pauseFile;
std::string exitScreenFile;
std::string closingScreenFile;

void AppendScreen(const std::string& path, unsigned seconds) {
    std::string record(sizeof seconds, '\0');
    std::memcpy(record.data(), &seconds, sizeof seconds);
    for (uint16_t i = 0; i < ScreenBackupSize; ++i) {
        record += static_cast<char>(PeekByte(ColourVideoSegment, i));
    }
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd >= 0) {
        ssize_t written = write(fd, record.data(), record.size());
        static_cast<void>(written);
        close(fd);
    }
}

void RecordPause(unsigned seconds) {
    AppendScreen(pauseFile, seconds);
}

// The emulated screen as the program leaves it, whichever way it exits.
void RecordExitScreen() {
    AppendScreen(exitScreenFile, 0);
}

// The display as the run takes it down: console auto-scrolling goes back on.
void RecordClosingScreen(bool on) {
    if (on) {
        AppendScreen(closingScreenFile, 0);
    }
}
constexpr HostDisplayHooks ClosingScreenHooks = {
    .idle = nullptr,
    .waitForKey = nullptr,
    .beforeWait = nullptr,
    .screenCleared = nullptr,
    .autoScrollChanged = RecordClosingScreen,
    .lineOutput = nullptr,
    .shutdown = nullptr,
};

std::vector<ScreenShot> ScreenShots(const std::string& bytes) {
    std::vector<ScreenShot> shots;
    const size_t shotSize = sizeof(unsigned) + ScreenBackupSize;
    for (size_t at = 0; at + shotSize <= bytes.size(); at += shotSize) {
        ScreenShot shot;
        std::memcpy(&shot.seconds, bytes.data() + at, sizeof shot.seconds);
        shot.cells = bytes.substr(at + sizeof(unsigned), ScreenBackupSize);
        shots.push_back(shot);
    }
    return shots;
}

int32_t FixedClock() {
    return FixedClockTime;
}

void WriteNote(const std::string& path, const std::string& note) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ssize_t written = write(fd, note.data(), note.size());
        static_cast<void>(written);
        close(fd);
    }
}

}  // namespace

std::string ScreenShot::Row(int row) const {
    std::string text;
    for (int x = 0; x < ScreenColumns; ++x) {
        text += cells[TextCellOffset(ScreenColumns, row - 1, x)];
    }
    return text;
}

uint8_t ScreenShot::Attr(int column, int row) const {
    return static_cast<uint8_t>(
        cells[TextCellOffset(ScreenColumns, row - 1, column - 1) + CellAttributeByte]);
}

std::string ScreenShot::Line(int row) const {
    std::string text = Row(row).substr(ActivityLineColumn - 1, ActivityTextMaxLength);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool ScreenShot::HasLine(const std::string& text, uint8_t attribute) const {
    const size_t column = ActivityLineColumn - 1;
    for (int row = 1; row <= ScreenRows; ++row) {
        if (Row(row).compare(column, text.size(), text) != 0) {
            continue;
        }
        const size_t cell = TextCellOffset(ScreenColumns, row - 1, static_cast<int>(column));
        if (static_cast<uint8_t>(cells[cell + CellAttributeByte]) == attribute) {
            return true;
        }
    }
    return false;
}

namespace {

// The program's arguments as a vector for main, with its name first.
struct Arguments {
    std::vector<std::string> words;
    std::vector<char*> argv;

    Arguments(const std::string& program, const std::vector<std::string>& args) : words{program} {
        words.insert(words.end(), args.begin(), args.end());
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
    }
    int count() const { return static_cast<int>(words.size()); }
};

std::string childLocale = DefaultChildLocale;

// Runs child in a forked process in its own session, in root, standard
// output and error into files, standard input from /dev/null; waits for it
// (killing it after ChildTimeoutSeconds) and collects what it left.
ChildResult RunChild(const std::string& root,
                     const std::function<void(const std::string&)>& child) {
    const std::string captures = MakeTempDir("capture");
    const std::string outPath = captures + "out";
    const std::string errPath = captures + "err";
    const std::string notePath = captures + "note";
    pauseFile = captures + "pauses";
    exitScreenFile = captures + "exit";
    closingScreenFile = captures + "closing";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(root.c_str()) != 0) {
            _exit(ChildSetupFailed);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        setenv("LC_ALL", childLocale.c_str(), 1);
        child(notePath);
        _exit(ChildFellThrough);
    }
    ChildResult result;
    int status = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(ChildTimeoutSeconds);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(WaitStep);
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    result.note = ReadFile(notePath);
    result.pauses = ScreenShots(ReadFile(pauseFile));
    const std::vector<ScreenShot> exitScreens = ScreenShots(ReadFile(exitScreenFile));
    if (!exitScreens.empty()) {
        result.exitScreen = exitScreens.front();
    }
    const std::vector<ScreenShot> closingScreens = ScreenShots(ReadFile(closingScreenFile));
    if (!closingScreens.empty()) {
        result.closingScreen = closingScreens.back();
    }
    RemoveTree(captures);
    return result;
}

}  // namespace

void SetChildLocale(const std::string& locale) {
    childLocale = locale;
}

ChildResult RunZovekInProcess(const std::string& root, const std::vector<std::string>& args,
                              const std::function<void()>& setup,
                              const std::function<std::string()>& afterRun) {
    return RunChild(root, [&](const std::string& notePath) {
        // The child starts as the program does: the emulated PC, DOS and
        // the screen library at power-on, no fault left by the parent.
        ResetPlatform();
        ResetScreenLibrary();
        ClearIoFaults();
        SetPauseOverride(RecordPause);
        SetClockOverride(FixedClock);
        std::atexit(RecordExitScreen);
        // No terminal takes these hooks: the run has none.
        SetHostDisplayHooks(&ClosingScreenHooks);
        if (setup) {
            setup();
        }
        Arguments arguments("zovek", args);
        const int code = ZovekMain(arguments.count(), arguments.argv.data());
        if (afterRun) {
            WriteNote(notePath, afterRun());
        }
        DosExit(code);
    });
}

bool PausedFor(const ChildResult& run, unsigned seconds) {
    return std::any_of(run.pauses.begin(), run.pauses.end(),
                       [seconds](const ScreenShot& shot) { return shot.seconds == seconds; });
}

ChildResult RunZovekBinary(const std::string& binary, const std::string& root,
                           const std::vector<std::string>& args) {
    return RunChild(root, [&](const std::string&) {
        Arguments arguments(binary, args);
        execv(binary.c_str(), arguments.argv.data());
    });
}

std::vector<JournalRun> ReadJournal(const Installation& inst) {
    std::vector<JournalRun> runs;
    std::string error;
    EXPECT_TRUE(ParseJournal(ReadFile(inst.root + JournalFileName), &runs, &error)) << error;
    return runs;
}

TreeSnapshot SnapshotTree(const std::string& root) {
    namespace fs = std::filesystem;
    TreeSnapshot snapshot;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = fs::relative(path, root).string();
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) {
            continue;
        }
        TreeEntry entry{'?', ""};
        if (S_ISLNK(info.st_mode)) {
            entry = {'l', fs::read_symlink(path, error).string()};
        } else if (S_ISDIR(info.st_mode)) {
            entry = {'d', ""};
        } else if (S_ISREG(info.st_mode)) {
            entry = {'f', ReadFile(path.string())};
        }
        snapshot[name] = entry;
    }
    return snapshot;
}

std::vector<std::string> TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after) {
    std::vector<std::string> differences;
    for (const auto& [name, entry] : before) {
        auto found = after.find(name);
        if (found == after.end()) {
            differences.push_back("removed " + name);
        } else if (!(found->second == entry)) {
            differences.push_back("changed " + name);
        }
    }
    for (const auto& [name, entry] : after) {
        if (before.count(name) == 0) {
            differences.push_back("created " + name);
        }
    }
    std::sort(differences.begin(), differences.end());
    return differences;
}

PreparedRun PrepareRun(const std::string& label, uint16_t baseFormat, uint16_t createBases,
                       size_t extraEchoes) {
    MessageAreaRecord first = MakeAreaRecord("The first existing area", "FIRST", 40);
    MessageAreaRecord last =
        MakeAreaRecord("The last existing area, its description long", "LASTAREA", 41);
    SetLengthPrefixed(last.text91, "OLD91");
    SetLengthPrefixed(last.text100, "An inherited text of forty characters!!!");
    last.areaFlags = 0xF800;
    for (size_t i = 0; i < sizeof last.reserved340; ++i) {
        last.reserved340[i] = static_cast<uint8_t>(0xA0 + i);
    }
    DefaultsConfig defaults = MakeDefaultsConfig("msgbase/", baseFormat);
    defaults.setting271 = 0x0102;
    defaults.setting325 = 0x0203;
    defaults.setting339 = 0x0304;
    defaults.maxMessages = 500;
    defaults.maxDays = 30;
    defaults.flag3 = 1;
    defaults.flag4 = 2;
    defaults.flag10 = 3;
    SetZeroTerminated(defaults.text100, "Five!");
    SetZeroTerminated(defaults.text141, std::string(40, 'F'));
    SetZeroTerminated(defaults.text274, std::string(60, 'L'));

    InstallationOptions options;
    options.records = {first, last};
    options.indexNames = {"INDEXED"};
    options.createBases = createBases;
    options.baseFormat = baseFormat;
    options.defaults = defaults;
    options.relativeDirectories = true;
    options.echolist =
        "FIRSTAREA   A description of more than thirty-eight characters\n"
        "INDEXED     Listed in the index already\n"
        "SECOND      Short\n"
        "con         A device\n"
        "THIRD       Of middling length\n";
    std::vector<AddedArea> extra;
    for (size_t i = 0; i < extraEchoes; ++i) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "E%07zu", i);
        const std::string description = "Echo " + std::to_string(i) + std::string(i % 30, '.');
        *options.echolist += std::string(tag) + "  " + description + "\n";
        extra.push_back({tag});
    }
    PreparedRun run;
    run.installation = MakeInstallation(label, options);
    run.areaFileBytes = ReadFile(run.installation.areasFile);
    run.added = {{"FIRSTARE"}, {"SECOND"}, {"THIRD"}};
    run.added.insert(run.added.end(), extra.begin(), extra.end());
    for (const AddedArea& area : run.added) {
        run.basePaths.push_back("msgbase/" + area.baseName);
    }
    return run;
}

std::vector<std::string> ExpectedDifferences(size_t recordCount,
                                             const std::vector<std::string>& bases,
                                             const std::vector<const char*>& extensions) {
    // A run that reached its loop has begun the run journal.
    std::vector<std::string> differences = {"created ZOVEK.LOG"};
    if (recordCount > 0) {
        differences.push_back("changed tg/data/MAREAS.DAT");
    }
    for (const std::string& base : bases) {
        for (const char* extension : extensions) {
            differences.push_back("created " + base + extension);
        }
    }
    std::sort(differences.begin(), differences.end());
    return differences;
}

std::string CleanRunAreaFile(const PreparedRun& prepared) {
    namespace fs = std::filesystem;
    const Installation& inst = prepared.installation;
    const std::string copy = MakeTempDir("clean");
    std::error_code error;
    fs::copy(inst.root, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    EXPECT_FALSE(error) << inst.root << ": " << error.message();
    const ChildResult run =
        RunZovekInProcess(copy, {fs::path(inst.echolistPath).filename().string()});
    EXPECT_EQ(run.exitCode, 0) << "the clean run:\n" << run.out << run.err;
    const std::string areas = ReadFile(copy + inst.areasFile.substr(inst.root.size()));
    RemoveTree(copy);
    return areas;
}

::testing::AssertionResult AreaFileIsPrefixOf(const std::string& actual, const std::string& clean,
                                              const std::string& original, size_t count,
                                              uint32_t earliest, uint32_t latest) {
    constexpr size_t TimeOffset = offsetof(MessageAreaRecord, creationTime);
    constexpr size_t TimeSize = sizeof(uint32_t);
    if (actual.compare(0, original.size(), original) != 0) {
        return ::testing::AssertionFailure() << "the original records changed";
    }
    if (actual.size() != original.size() + count * MessageAreaRecordSize) {
        return ::testing::AssertionFailure()
               << "size " << actual.size() << ", expected " << original.size() << " and " << count
               << " new records of " << MessageAreaRecordSize << " bytes";
    }
    if (clean.compare(0, original.size(), original) != 0 || clean.size() < actual.size()) {
        return ::testing::AssertionFailure()
               << "the clean run left " << clean.size() << " bytes, not the original "
               << original.size() << " and at least " << count << " new records";
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t at = original.size() + i * MessageAreaRecordSize;
        std::string record = actual.substr(at, MessageAreaRecordSize);
        const std::string reference = clean.substr(at, MessageAreaRecordSize);
        if (latest != 0) {
            uint32_t time = 0;
            std::memcpy(&time, record.data() + TimeOffset, TimeSize);
            if (time < earliest || time > latest) {
                return ::testing::AssertionFailure()
                       << "new record " << i + 1 << " stamped " << time << ", outside the run";
            }
            record.replace(TimeOffset, TimeSize, reference, TimeOffset, TimeSize);
        }
        const auto differs = std::mismatch(record.begin(), record.end(), reference.begin());
        if (differs.first != record.end()) {
            return ::testing::AssertionFailure()
                   << "new record " << i + 1 << " differs from the clean run's first at offset "
                   << differs.first - record.begin() << ": "
                   << static_cast<int>(static_cast<uint8_t>(*differs.first)) << ", the clean run "
                   << static_cast<int>(static_cast<uint8_t>(*differs.second));
        }
    }
    return ::testing::AssertionSuccess();
}
