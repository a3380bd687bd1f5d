// The whole run: banner, command line, configuration, the run display, the
// echolist loop that adds the missing areas, and the closing lines.
#pragma once

#include <cstdint>
#include <string>

#include "echoes/echo_entry.h"
#include "echoes/echolist_text.h"
#include "echoes/installation.h"
#include "echoes/run_failure.h"
#include "host/termination.h"  // ExitSignalBase
#include "journal/journal.h"
#include "journal/journal_tags.h"
#include "run/run_display.h"

struct DosFile;

inline constexpr int ExitNormal = 0;
inline constexpr int ExitUsage = 1;
inline constexpr int ExitFatal = 2;
// The run went through, but one or more message bases were not made.
inline constexpr int ExitBasesNotMade = 3;

// The three streams the loop holds open.
struct RunStreams {
    DosFile* echolist;
    EcholistText echolistText;  // how the echolist's text is read
    DosFile* areaFile;
    DosFile* areaIndex;
};

// Everything one run holds from its start to its end: the installation, the
// journal being written and what the journal of the earlier runs tells, the
// entry in hand, the screen under the display. ZovekMain keeps the one of the
// run in static storage and passes it to everything that reads it.
struct RunState {
    LoadedInstallation installation;
    JournalWriter journal;
    JournalTags earlierRuns;
    EchoEntry entry{};
    SavedScreen screen{};
    // --verbose was given and no display shows the activity lines.
    bool verboseLines = false;
};

// The program's entry: gives the exit code, for every way the run ends.
int ZovekMain(int argc, char** argv);

// End the run on a failure, before and after the display went up: the
// failure's message where the run shows it (when it has one), then its
// "zovek: " line on standard error, every stream closed; gives ExitFatal.
[[nodiscard]] int FatalBeforeDisplay(const RunFailure& failure);
[[nodiscard]] int FatalOnDisplay(const RunFailure& failure);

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
// neither); and of the areas appended, those whose message base was not made.
struct RunCounts {
    long added;
    long skipped;
    long basesNotMade;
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
// adds goes into the run's journal when one is being written.
LoopOutcome ProcessEchoes(RunState& run, const RunStreams& streams, const char* echolistPath,
                          const RunJournal& journal, RunCounts& counts);

// Ends the run from the loop's outcome, with the display up and the run line
// written: the streams closed and what was written flushed to disk (at the end
// of the list or on Escape, where either can still fail), the journal's end
// line, then the screen (the summary, what stopped the run early and the INDEX
// reminder; the failure's message and "zovek: " line; or after a signal the
// summary and the signal). Gives the exit code.
[[nodiscard]] int EndRun(RunState& run, const RunStreams& streams, const LoopOutcome& loop,
                         const RunCounts& counts, int32_t startTime);
