// The per-echo loop without a terminal: N echoes against an index of M names,
// half of the echoes listed in the index, no message bases, no pauses. Prints
// the time per echo, and apart from it the time of the one read of the index.
// Then the end of a run that adds 1,000 areas, with and without their JAM
// bases, with and without the flush to stable storage, and the flush alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areas/area_config.h"
#include "bench/bench_run.h"
#include "areas/area_file.h"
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
    const std::filesystem::path root =
        MakeBenchInstallation(BenchIndexNames(indexed), BenchEcholist(echoes, indexed), false);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    const std::filesystem::path areasFile = root / "tg" / "MAREAS.DAT";
    const auto areasSize = std::filesystem::file_size(areasFile);

    for (auto _ : state) {
        state.PauseTiming();
        RunStreams streams{};
        std::string error;
        if (!PrepareBenchRun(&error) || !OpenBenchStreams(&streams, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();

        RunCounts counts{};
        ProcessEchoes(streams, "ECHOES.NA", RunJournal{}, counts);

        state.PauseTiming();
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
    ->ArgNames({"echoes", "index"})
    ->ArgsProduct({{1000, 10000, 100000}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An installation for whole runs that add N new areas, with or without a JAM
// base for each.
struct WholeRun {
    std::filesystem::path root;
    std::filesystem::path previous;
    std::filesystem::path areasFile;
    std::filesystem::path baseDirectory;
    uintmax_t areasSize = 0;

    WholeRun(long echoes, bool bases) {
        std::string echolist;
        for (long i = 0; i < echoes; ++i) {
            const std::string tag = BenchName('E', i);
            echolist += tag + "   Description of echo " + tag + "\n";
        }
        root = MakeBenchInstallation({}, echolist, bases);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
        areasFile = root / "tg" / "MAREAS.DAT";
        baseDirectory = root / "msgbase";
        areasSize = std::filesystem::file_size(areasFile);
        }
    ~WholeRun() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(root);
    }
    // The installation as before any run, synced so that a flush writes only
    // what the next run writes; the run loaded and its streams open.
    bool Start(RunStreams& streams) const {
        std::filesystem::remove_all(baseDirectory);
        std::filesystem::create_directories(baseDirectory);
        std::filesystem::resize_file(areasFile, areasSize);
        sync();
        std::string error;
        return PrepareBenchRun(&error) && OpenBenchStreams(&streams, &error);
    }
    static void Loop(const RunStreams& streams) {
        RunCounts counts{};
        ProcessEchoes(streams, "ECHOES.NA", RunJournal{}, counts);
        CloseBenchStreams(streams);
    }
};

// A run that adds N areas (with bases set, a JAM base for each): the loop, the
// closes and, with commit set, the flush to stable storage the run makes
// before it says it is done.
void BM_RunEnd(benchmark::State& state) {
    const long echoes = state.range(0);
    const bool commit = state.range(2) != 0;
    const WholeRun run(echoes, state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        RunStreams streams;
        if (!run.Start(streams)) {
            state.SkipWithError("cannot open the run's streams");
            break;
        }
        state.ResumeTiming();

        WholeRun::Loop(streams);
        if (commit && DosCommitWrites() != 0) {
            state.SkipWithError("the flush failed");
            break;
        }
    }
    state.counters["per_echo"] = benchmark::Counter(
        static_cast<double>(echoes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_RunEnd)
    ->ArgNames({"echoes", "bases", "commit"})
    ->ArgsProduct({{1000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The flush alone, after a run of N areas with or without their JAM bases
// (five files each).
void BM_CommitAfterRun(benchmark::State& state) {
    const WholeRun run(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        RunStreams streams;
        if (!run.Start(streams)) {
            state.SkipWithError("cannot open the run's streams");
            break;
        }
        WholeRun::Loop(streams);
        state.ResumeTiming();

        if (DosCommitWrites() != 0) {
            state.SkipWithError("the flush failed");
            break;
        }
    }
}

BENCHMARK(BM_CommitAfterRun)
    ->ArgNames({"echoes", "bases"})
    ->ArgsProduct({{1000}, {0, 1}})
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
        ResetAreaFile();
        DosFile* index = DosOpenShared(indexPath.c_str(), "rb");
        if (index == nullptr) {
            state.SkipWithError("cannot open the index");
            break;
        }
        state.ResumeTiming();

        LoadAreaIndex(index);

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
