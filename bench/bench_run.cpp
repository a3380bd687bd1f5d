#include "bench/bench_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include <stdlib.h>

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "areas/area_records.h"
#include "echoes/opening.h"
#include "echoes/run_failure.h"
#include "journal/journal.h"
#include "msgbase/base_formats.h"
#include "platform/dos.h"
#include "platform/dos_path.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "run/run_display.h"
#include "screen/video_state.h"

namespace {

constexpr char BenchEcholistName[] = "ECHOES.NA";
constexpr double KilobytesPerMegabyte = 1024.0;

void NoPause(unsigned) {}
void IgnoreProgress(const char*) {}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <class R>
std::string Bytes(const R& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

}  // namespace

std::string BenchName(char prefix, long number) {
    char name[24];
    std::snprintf(name, sizeof name, "%c%07ld", prefix, number);
    return name;
}

std::vector<std::string> BenchIndexNames(long indexed) {
    std::vector<std::string> names;
    for (long i = 0; i < indexed; ++i) {
        names.push_back(BenchName('I', i));
    }
    return names;
}

std::string BenchEcholist(long echoes, long indexed) {
    std::string echolist;
    for (long i = 0; i < echoes; ++i) {
        const std::string tag =
            (i % 2 == 0 && i / 2 < indexed) ? BenchName('I', i / 2) : BenchName('E', i);
        echolist += tag + "   Description of echo " + tag + "\n";
    }
    return echolist;
}

std::filesystem::path MakeBenchInstallation(const std::vector<std::string>& indexNames,
                                            const std::string& echolist, bool createBases) {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "zvk-bench-XXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "tg");
    std::filesystem::create_directories(root / "msgbase");
    MainConfig mainFile{};
    std::strcpy(mainFile.systemDirectory, "tg/");
    mainFile.createBases = createBases ? 1 : 0;
    DefaultsConfig defaultsFile{};
    defaultsFile.baseFormat = BaseFormatJam;
    std::strcpy(defaultsFile.baseDirectory, "msgbase/");
    TelegardConfig telegard{};
    telegard.dataPath[0] = 3;
    std::memcpy(telegard.dataPath + 1, "tg/", 3);
    MessageAreaRecord last{};
    last.sequenceNumber = 1;
    std::string index;
    for (const std::string& name : indexNames) {
        AreaIndexEntry entry{};
        entry.length = static_cast<uint8_t>(name.size());
        std::memcpy(entry.indexName, name.data(), name.size());
        index += Bytes(entry);
    }
    WriteBytes(root / "zovek.dat", Bytes(mainFile));
    WriteBytes(root / "default.dat", Bytes(defaultsFile));
    WriteBytes(root / "tg" / "CONFIG.TG", Bytes(telegard));
    WriteBytes(root / "tg" / "MAREAS.DAT", Bytes(last));
    WriteBytes(root / "tg" / "MAREAS.IDX", index);
    WriteBytes(root / "ECHOES.NA", echolist);
    return root;
}

bool PrepareBenchRun(RunState* run, std::string* error) {
    *run = RunState{};
    ResetPc();
    ResetScreenLibrary();
    ForgetDosPaths();
    SetPauseOverride(NoPause);
    ConfigFailure failure{};
    if (!LoadConfiguration(run->installation.config, IgnoreProgress, &failure)) {
        *error = std::string("configuration: ") + ConfigRunFailure(failure).message;
        return false;
    }
    OpenRunDisplay(run->screen, BenchEcholistName);
    return true;
}

bool OpenBenchStreams(RunState& run, RunStreams* streams, std::string* error) {
    Configuration& config = run.installation.config;
    *streams = RunStreams{};
    const OpenedEcholist echolist =
        OpenEcholist(BenchEcholistName, run.installation.settings.echolistEncoding);
    streams->echolist = echolist.stream;
    streams->echolistText = echolist.text;
    streams->areaFile = DosOpen(config.areasFilePath.c_str(), "ab");
    streams->areaIndex = DosOpenShared(config.areaIndexPath.c_str(), "rb");
    if (streams->echolist == nullptr || streams->areaFile == nullptr ||
        streams->areaIndex == nullptr) {
        *error = "cannot open the run's streams";
        return false;
    }
    LoadAreaIndex(config.areaFile, streams->areaIndex);
    return true;
}

void CloseBenchStreams(const RunStreams& streams) {
    DosClose(streams.echolist);
    DosClose(streams.areaFile);
    DosClose(streams.areaIndex);
}

bool BeginBenchJournal(RunState& run, const RunStreams& streams, RunJournal* journal,
                       std::string* error) {
    const Configuration& config = run.installation.config;
    journal->baseHostDirectory = DosHostPath(config.messageBaseDirectory) + "/";
    const JournalLine line = RunStartLine(
        std::to_string(HostClockNanoseconds()), DosTime(), BenchEcholistName, config.areasFilePath,
        DosHostPath(config.areasFilePath.c_str()), DosTell(streams.areaFile));
    FileFailure failure{};
    if (run.journal.Begin(line, &failure) != JournalStart::Begun) {
        *error = "cannot begin the run journal: " + FileFailureReason(failure);
        return false;
    }
    return true;
}

void EndBenchJournal(RunState& run) {
    run.journal.Close();
    std::filesystem::remove(JournalFileName);
}

// program with args in directory root, its output thrown away.
BenchPeak RunMeasured(const std::filesystem::path& root, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(root.c_str()) != 0) {
            _exit(127);
        }
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("wait4");
        std::exit(1);
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

void ReportPeak(const char* what, const BenchPeak& measured) {
    std::printf("%-36s exit %d, peak %8.1f MB\n", what, measured.exitCode,
                static_cast<double>(measured.peakKilobytes) / KilobytesPerMegabyte);
    std::fflush(stdout);
}
