// The installations the in-process benchmarks run in, and the run's start
// and end as they make them, in the installation in the current directory,
// without a terminal and without pauses.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "run/run.h"

// "E0000012": prefix and number, the echo tags and index names of the benches.
std::string BenchName(char prefix, long number);
// indexed names I0000000, I0000001, ...
std::vector<std::string> BenchIndexNames(long indexed);
// echoes entries; those with an even number are listed in the index (while it
// has names: I for the half of the number), the others are new (E).
std::string BenchEcholist(long echoes, long indexed);

// A Telegard installation in a fresh directory under /tmp: the program's two
// files in the root, CONFIG.TG, MAREAS.DAT (one record) and MAREAS.IDX in
// tg/, the echolist ECHOES.NA, and msgbase/ for the JAM bases when
// createBases is set. Ends the program when it cannot be made.
std::filesystem::path MakeBenchInstallation(const std::vector<std::string>& indexNames,
                                            const std::string& echolist, bool createBases);

// The PC and the screen library back to their start, the run's state as a
// fresh one, the configuration loaded into it and the display opened; false
// with the reason in *error.
bool PrepareBenchRun(RunState* run, std::string* error);
// The run's three streams opened as the run opens them (the echolist
// ECHOES.NA, its encoding judged as zovek.ini's default, auto, judges it) and
// the index read as the run reads it; false with the reason in *error.
bool OpenBenchStreams(RunState& run, RunStreams* streams, std::string* error);
void CloseBenchStreams(const RunStreams& streams);
// The run journal ZOVEK.LOG begun with the run line, as the run begins it,
// and *journal filled in for the area lines; false with the reason in *error.
bool BeginBenchJournal(RunState& run, const RunStreams& streams, RunJournal* journal,
                       std::string* error);
// The journal closed and removed.
void EndBenchJournal(RunState& run);

// What a program run by RunMeasured did: its exit code (-1: killed) and its
// peak memory (ru_maxrss as wait4 gives it for that child alone).
struct BenchPeak {
    int exitCode;
    long peakKilobytes;
};
// The program args[0] with args in directory root, its output thrown away.
BenchPeak RunMeasured(const std::filesystem::path& root, const std::vector<std::string>& args);
// "what  exit N, peak M MB" on a line of standard output.
void ReportPeak(const char* what, const BenchPeak& peak);
