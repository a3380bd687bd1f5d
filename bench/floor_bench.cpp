// The run beside the floor of the I/O its work needs (floor_io.c), measured
// in one process, each case a few times in turn, the best time of each kept:
// - headless, 100,000 echoes against 100,000 index names (half of the echoes
//   listed), no bases: the run against FloorAddAreas;
// - 10,000 new JAM bases: the run against FloorCreateJamBases, which only
//   creates the five files of each;
// - growth: the headless run at 10,000 and at 100,000 echoes, per echo.
// Run by hand: ./bench/floor_bench [repetitions [headless|bases|growth]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "areas/area_config.h"
#include "bench/bench_run.h"
#include "areas/area_file.h"
#include "bench/floor_io.h"
#include "msgbase/base_formats.h"
#include "platform/dos.h"
#include "platform/dos_path.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "run/run.h"
#include "run/run_display.h"
#include "screen/video_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int DefaultRepetitions = 5;
constexpr double HeadlessTarget = 2.0;
constexpr double BasesTarget = 1.2;

// A Telegard installation in a fresh directory, bases (JAM, in msgbase/) or
// none: the program's two files in the root, CONFIG.TG, MAREAS.DAT (one
// record) and MAREAS.IDX in tg/, the echolist ECHOES.NA. Echoes with an even
// number are listed in the index while it has names; the others are new.
struct Installation {
    fs::path root;
    uintmax_t areasSize;
};

Installation MakeInstallation(long echoes, long indexed, bool bases) {
    const fs::path root =
        MakeBenchInstallation(BenchIndexNames(indexed), BenchEcholist(echoes, indexed), bases);
    return {root, fs::file_size(root / "tg" / "MAREAS.DAT")};
}

// Back to the installation as made: MAREAS.DAT cut back, no base files.
void Restore(const Installation& installation) {
    fs::resize_file(installation.root / "tg" / "MAREAS.DAT", installation.areasSize);
    fs::remove_all(installation.root / "msgbase");
    fs::create_directories(installation.root / "msgbase");
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// One run of the per-echo loop as the program makes it, without a terminal
// and without pauses, in the installation's directory: from the opens of the
// echolist, MAREAS.DAT and MAREAS.IDX to their closes.
double TimeRun(const Installation& installation) {
    const fs::path previous = fs::current_path();
    fs::current_path(installation.root);
    std::string error;
    if (!PrepareBenchRun(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    const Clock::time_point start = Clock::now();
    RunStreams streams{};
    if (!OpenBenchStreams(&streams, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    RunCounts counts{};
    ProcessEchoes(streams, "ECHOES.NA", RunJournal{}, counts);
    CloseBenchStreams(streams);
    const double elapsed = Milliseconds(Clock::now() - start);
    fs::current_path(previous);
    return elapsed;
}

double TimeFloorAreas(const Installation& installation) {
    const Clock::time_point start = Clock::now();
    if (FloorAddAreas(installation.root.c_str()) < 0) {
        std::fprintf(stderr, "floor: cannot add the areas\n");
        std::exit(1);
    }
    return Milliseconds(Clock::now() - start);
}

double TimeFloorBases(const Installation& installation, long echoes) {
    std::vector<std::string> paths;
    for (long i = 0; i < echoes; ++i) {
        paths.push_back((installation.root / "msgbase" / BenchName('E', i)).string());
    }
    std::vector<const char*> pointers;
    for (const std::string& path : paths) {
        pointers.push_back(path.c_str());
    }
    const Clock::time_point start = Clock::now();
    if (FloorCreateJamBases(pointers.data(), static_cast<long>(pointers.size())) < 0) {
        std::fprintf(stderr, "floor: cannot create the bases\n");
        std::exit(1);
    }
    return Milliseconds(Clock::now() - start);
}

struct Pair {
    double run;
    double floor;
};

// Each side repetitions times, in turn, from the installation as made.
Pair Best(const Installation& installation, int repetitions,
          const std::function<double()>& floorSide) {
    Pair best{1e300, 1e300};
    for (int i = 0; i < repetitions; ++i) {
        Restore(installation);
        best.run = std::min(best.run, TimeRun(installation));
        Restore(installation);
        best.floor = std::min(best.floor, floorSide());
    }
    Restore(installation);
    return best;
}

void Report(const char* name, const Pair& pair, double target) {
    const double ratio = pair.run / pair.floor;
    std::printf("%-44s %10.1f %10.1f %7.2f x  (at most %.1f x: %s)\n", name, pair.run, pair.floor,
                ratio, target, ratio <= target ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : DefaultRepetitions;
    const std::string only = argc > 2 ? argv[2] : "";
    auto wanted = [&only](const char* name) { return only.empty() || only == name; };
    std::printf("%-44s %10s %10s %9s\n", "case (best of each)", "run ms", "floor ms", "ratio");

    const Installation headless = MakeInstallation(100000, 100000, false);
    if (wanted("headless")) {
        Report("headless: 100000 echoes, 100000 index names",
               Best(headless, repetitions, [&] { return TimeFloorAreas(headless); }),
               HeadlessTarget);
    }

    constexpr long NewBases = 10000;
    const Installation bases = MakeInstallation(NewBases, 0, true);
    if (wanted("bases")) {
        Report("10000 new JAM bases (floor: only their files)",
               Best(bases, repetitions, [&] { return TimeFloorBases(bases, NewBases); }),
               BasesTarget);
    }

    const Installation small = MakeInstallation(10000, 100000, false);
    double smallBest = 1e300;
    double largeBest = 1e300;
    for (int i = 0; wanted("growth") && i < repetitions; ++i) {
        Restore(small);
        smallBest = std::min(smallBest, TimeRun(small));
        Restore(headless);
        largeBest = std::min(largeBest, TimeRun(headless));
    }
    Restore(small);
    Restore(headless);
    if (wanted("growth")) {
        std::printf(
            "growth, headless, 100000 index names: %.3f us per echo at 10000 echoes, "
            "%.3f us at 100000 (%.2f x)\n",
            smallBest * 1000 / 10000, largeBest * 1000 / 100000,
            (largeBest / 100000) / (smallBest / 10000));
    }

    for (const Installation* installation : {&headless, &bases, &small}) {
        fs::remove_all(installation->root);
    }
    return 0;
}
