// The whole run: banner, command line, configuration, the run display, the
// echolist loop that adds the missing areas, and the closing lines.
#pragma once

#include <cstdint>
#include <string>

#include "areas/run_failure.h"

struct DosFile;

inline constexpr int ExitNormal = 0;
inline constexpr int ExitUsage = 1;
inline constexpr int ExitFatal = 2;
inline constexpr int ExitSignalBase = 128;

// The three streams the loop holds open.
struct RunStreams {
    DosFile* echolist;
    DosFile* areaFile;
    DosFile* areaIndex;
};

// The program's entry: gives the exit code (fatal errors exit directly).
int ZovekMain(int argc, char** argv);

// End the program on a failure, before and after the display went up: the
// failure's message where the run shows it (when it has one), then its
// "zovek: " line on standard error.
[[noreturn]] void FatalBeforeDisplay(const RunFailure& failure);
[[noreturn]] void FatalOnDisplay(const RunFailure& failure);

// The "zovek: " line for a failure: what was being done, the file as the
// configuration names it, the host path it resolved to, and why; a failure
// without an action is "zovek: " and its reason.
std::string FailureLine(const RunFailure& failure);

// How the per-entry loop ended.
enum class LoopEnd { EndOfList, Escape, Signal, Failure };
struct LoopOutcome {
    LoopEnd end;
    int signal;          // with Signal: the termination signal that came
    RunFailure failure;  // with Failure: what could not be written
};
// What the loop did: areas appended, and entries skipped (comment lines are
// neither).
struct RunCounts {
    long added;
    long skipped;
};

// What the journal's area lines take from the run's start: the host
// directory the new bases are made in, ending in '/' (empty: its drive is not
// mapped).
struct RunJournal {
    std::string baseHostDirectory;
};

// The per-entry loop over the open streams, with the display up. It stops at
// the end of the echolist, after the entry in hand on Escape or a pending
// termination signal, and at a record that cannot be written. Each area it
// adds goes into the journal when one is being written.
LoopOutcome ProcessEchoes(const RunStreams& streams, const char* echolistPath,
                          const RunJournal& journal, RunCounts& counts);
