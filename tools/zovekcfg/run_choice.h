// Which runs of the journal a command reads, and the areas of each: the last
// run (no option), every run (--all) or the N-th (--run N, 1 the oldest),
// chosen one way for log, export, areafix and undo, with one set of messages
// in the words of the command.
//
// A run is taken back only when none of its areas is left: an area that an
// undo kept, because its base may hold mail, stays an area of its run for
// every reader (JournalRun::AreaLeft).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tools/zovekcfg/command.h"

struct RunRequest {
    bool all = false;
    std::string number;  // --run's value; "": none
    // The zovek.ini network whose runs alone are chosen among ("": every
    // run's), as zovek.ini names it.
    std::string network;
};

// --run N and --all declared on a command's parser, into request.
void AddRunOptions(CLI::App* parser, RunRequest* request);

// The runs a command considers.
enum class RunsConsidered {
    Every,         // log: those taken back and those that added nothing too
    NotTakenBack,  // undo: a run that added nothing is taken back like any
    AreasLeft,     // export and areafix: those with an area left
};

// How a command chooses its runs, and the words of its messages.
struct RunSelection {
    RunsConsidered considers = RunsConsidered::Every;
    // Without --run or --all: the last run the command considers (true), or
    // the journal's last run, refused when the command does not consider it.
    bool lastConsidered = false;
    // What a choice of no run leaves: "nothing to export".
    const char* nothing = nullptr;
    // What --all would do instead, for a last run that was taken back ("--all
    // exports every run that was not") and for one that added no area
    // ("--all exports the areas of every run that was not taken back"); only
    // for a command that refuses such a last run.
    const char* allFor = nullptr;
    const char* allForAreas = nullptr;
};

// How each reader chooses. log shows every run; export and areafix read the
// areas left of the runs not taken back, refusing a last run that has none;
// undo takes back the last run not taken back yet, and then the one before.
inline constexpr RunSelection LogRuns = {
    .considers = RunsConsidered::Every,
    .nothing = "nothing to show",
};
inline constexpr RunSelection ExportRuns = {
    .considers = RunsConsidered::AreasLeft,
    .nothing = "nothing to export",
    .allFor = "--all exports every run that was not",
    .allForAreas = "--all exports the areas of every run that was not taken back",
};
inline constexpr RunSelection AreafixRuns = {
    .considers = RunsConsidered::AreasLeft,
    .nothing = "nothing to request",
    .allFor = "--all requests the echoes of every run that was not",
    .allForAreas = "--all requests the echoes of every run that was not taken back",
};
inline constexpr RunSelection UndoRuns = {
    .considers = RunsConsidered::NotTakenBack,
    .lastConsidered = true,
    .nothing = "no run to take back",
};

// The problem of a request that names two choices; "" when there is none.
std::string RunRequestProblem(const RunRequest& request);

// The runs to read, by their place in runs, each one the command considers
// (and of request's network, when it names one: its last run in place of
// the journal's); false with why ("nothing to ...: ..." and the like) when
// there is none.
bool ChooseRuns(const std::vector<JournalRun>& runs, const RunRequest& request,
                const RunSelection& selection, std::vector<size_t>* chosen, std::string* why);

// The journal's runs read into *reading, the notes on its damaged lines on
// standard error in the words of command, and the runs chosen among them
// (ChooseRuns) into *chosen; false with why.
bool ReadChosenRuns(const char* command, const RunRequest& request, const RunSelection& selection,
                    JournalReading* reading, std::vector<size_t>* chosen, std::string* why);

// The place of the last of runs[0, before) that considers takes in; the
// size of runs for none.
size_t LastRunConsidered(const std::vector<JournalRun>& runs, size_t before,
                         RunsConsidered considers);

// Each area left of runs[index] (runs as ReadJournalRunsHere read them), in
// journal order, read from the journal again and given to visit one by one;
// visit gives false, with *error, to stop the reading. False with *error
// when the journal cannot be read or a visit stopped it.
bool ForEachAreaLeft(const std::vector<JournalRun>& runs, size_t index,
                     const std::function<bool(const JournalArea& area, std::string* error)>& visit,
                     std::string* error);
