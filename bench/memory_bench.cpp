// The peak memory (getrusage ru_maxrss of each child) of the run, of
// zovekcfg preview, export and undo over one echolist of new echoes, the
// programs run as a sysop runs them, one after the other, in one fresh
// installation. Run by hand: ./bench/memory_bench [echoes [bases]]
// (1,000,000 echoes by default; "bases" creates a JAM base for each).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bench/bench_run.h"

namespace {

constexpr long DefaultEchoes = 1000000;

}  // namespace

int main(int argc, char** argv) {
    const long echoes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : DefaultEchoes;
    const bool bases = argc > 2 && std::strcmp(argv[2], "bases") == 0;
    const std::filesystem::path root =
        MakeBenchInstallation(BenchIndexNames(0), BenchEcholist(echoes, 0), bases);
    std::printf("%ld new echoes%s, in %s\n", echoes, bases ? ", a JAM base each" : "",
                root.c_str());
    ReportPeak("zovekcfg preview", RunMeasured(root, {ZOVEKCFG_BINARY, "preview", "ECHOES.NA"}));
    ReportPeak("zovekcfg preview --json",
               RunMeasured(root, {ZOVEKCFG_BINARY, "preview", "ECHOES.NA", "--json"}));
    ReportPeak("zovek (the run)", RunMeasured(root, {ZOVEK_BINARY, "ECHOES.NA"}));
    ReportPeak("zovekcfg preview, after",
               RunMeasured(root, {ZOVEKCFG_BINARY, "preview", "ECHOES.NA"}));
    ReportPeak("zovekcfg export", RunMeasured(root, {ZOVEKCFG_BINARY, "export", "--tosser",
                                                     "crashmail", "--aka", "2:250/1"}));
    ReportPeak("zovekcfg undo --dry-run",
               RunMeasured(root, {ZOVEKCFG_BINARY, "undo", "--dry-run"}));
    ReportPeak("zovekcfg undo", RunMeasured(root, {ZOVEKCFG_BINARY, "undo"}));
    std::filesystem::remove_all(root);
    return 0;
}
