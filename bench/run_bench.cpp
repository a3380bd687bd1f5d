// The per-echo loop in one process, without a terminal: N echoes against an
// index of M names, half of the echoes listed in the index, no message bases,
// the echolist opened and its encoding judged as the run does it, with and
// without the run journal (its run line untimed). Prints the time per echo,
// and apart from it the time of the one read of the index. The whole
// programs, each a process as a sysop starts it, against the floor of the
// work they must do, are process_bench.py's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "bench/bench_run.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "run/run.h"
#include "run/run_display.h"
#include "screen/video_state.h"

namespace {

void BM_EchoLoop(benchmark::State& state) {
    const long echoes = state.range(0);
    const long indexed = state.range(1);
    const bool journalled = state.range(2) != 0;
    const std::filesystem::path root =
        MakeBenchInstallation(BenchIndexNames(indexed), BenchEcholist(echoes, indexed), false);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    const std::filesystem::path areasFile = root / "tg" / "MAREAS.DAT";
    const auto areasSize = std::filesystem::file_size(areasFile);

    const auto run = std::make_unique<RunState>();
    for (auto _ : state) {
        state.PauseTiming();
        RunStreams streams{};
        RunJournal journal{};
        std::string error;
        if (!PrepareBenchRun(run.get(), &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();

        if (!OpenBenchStreams(*run, &streams, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // The run line and its flush are the run's, once: not the loop's.
        state.PauseTiming();
        if (journalled && !BeginBenchJournal(*run, streams, &journal, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();
        RunCounts counts{};
        ProcessEchoes(*run, streams, "ECHOES.NA", journal, counts);

        state.PauseTiming();
        EndBenchJournal(*run);
        CloseBenchStreams(streams);
        std::filesystem::resize_file(areasFile, areasSize);
        state.ResumeTiming();
    }
    state.counters["per_echo"] = benchmark::Counter(
        static_cast<double>(echoes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_EchoLoop)
    ->ArgNames({"echoes", "index", "journal"})
    ->ArgsProduct({{1000, 10000, 100000}, {1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading MAREAS.IDX of M names into the set, once per run.
void BM_IndexLoad(benchmark::State& state) {
    const long indexed = state.range(0);
    std::vector<std::string> indexNames;
    for (long i = 0; i < indexed; ++i) {
        indexNames.push_back(BenchName('I', i));
    }
    const std::filesystem::path root = MakeBenchInstallation(indexNames, "", false);
    const std::string indexPath = (root / "tg" / "MAREAS.IDX").string();
    for (auto _ : state) {
        state.PauseTiming();
        ResetPc();
        AreaFile file;
        DosFile* index = DosOpenShared(indexPath.c_str(), "rb");
        if (index == nullptr) {
            state.SkipWithError("cannot open the index");
            break;
        }
        state.ResumeTiming();

        LoadAreaIndex(file, index);

        state.PauseTiming();
        DosClose(index);
        state.ResumeTiming();
    }
    state.counters["per_name"] = benchmark::Counter(
        static_cast<double>(indexed),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_IndexLoad)
    ->ArgNames({"index"})
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
