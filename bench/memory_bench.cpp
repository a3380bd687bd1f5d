// The peak memory (getrusage ru_maxrss of each child) of the run, of
// zovekcfg preview, export and undo over one echolist of new echoes, the
// programs run as a sysop runs them, one after the other, in one fresh
// installation. Run by hand: ./bench/memory_bench [echoes [bases]]
// (1,000,000 echoes by default; "bases" creates a JAM base for each).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_run.h"

namespace {

constexpr long DefaultEchoes = 1000000;
constexpr double KilobytesPerMegabyte = 1024.0;

struct Measured {
    int exitCode;
    long peakKilobytes;
};

// program with args in directory root, its output thrown away.
Measured RunMeasured(const std::filesystem::path& root, const std::vector<std::string>& args) {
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

void Report(const char* what, const Measured& measured) {
    std::printf("%-24s exit %d, peak %8.1f MB\n", what, measured.exitCode,
                static_cast<double>(measured.peakKilobytes) / KilobytesPerMegabyte);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const long echoes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : DefaultEchoes;
    const bool bases = argc > 2 && std::strcmp(argv[2], "bases") == 0;
    const std::filesystem::path root =
        MakeBenchInstallation(BenchIndexNames(0), BenchEcholist(echoes, 0), bases);
    std::printf("%ld new echoes%s, in %s\n", echoes, bases ? ", a JAM base each" : "",
                root.c_str());
    Report("zovekcfg preview", RunMeasured(root, {ZOVEKCFG_BINARY, "preview", "ECHOES.NA"}));
    Report("zovekcfg preview --json",
           RunMeasured(root, {ZOVEKCFG_BINARY, "preview", "ECHOES.NA", "--json"}));
    Report("zovek (the run)", RunMeasured(root, {ZOVEK_BINARY, "ECHOES.NA"}));
    Report("zovekcfg preview, after",
           RunMeasured(root, {ZOVEKCFG_BINARY, "preview", "ECHOES.NA"}));
    Report("zovekcfg export", RunMeasured(root, {ZOVEKCFG_BINARY, "export", "--tosser",
                                                  "crashmail", "--aka", "2:250/1"}));
    Report("zovekcfg undo --dry-run", RunMeasured(root, {ZOVEKCFG_BINARY, "undo", "--dry-run"}));
    Report("zovekcfg undo", RunMeasured(root, {ZOVEKCFG_BINARY, "undo"}));
    std::filesystem::remove_all(root);
    return 0;
}
