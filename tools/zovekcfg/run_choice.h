// Which runs of the journal a command reads, and the areas of each: the last
// run (no option), every run (--all) or the N-th (--run N, 1 the oldest),
// chosen one way for export, areafix and undo, with one set of messages in
// the words of the command.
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

struct RunRequest {
    bool all = false;
    std::string number;  // --run's value; "": none
};

// What the messages say for the command: "nothing to export", "--all
// exports every run that was not" (taken back), "--all exports the areas of
// every run that was not taken back".
struct RunWords {
    const char* nothing;
    const char* allFor;
    const char* allForAreas;
};

// The problem of a request that names two choices; "" when there is none.
std::string RunRequestProblem(const RunRequest& request);

// The runs to read, by their place in runs, each with an area left; false
// with why ("nothing to ...: ..." and the like) when there is none.
bool ChooseRuns(const std::vector<JournalRun>& runs, const RunRequest& request,
                const RunWords& words, std::vector<size_t>* chosen, std::string* why);

// The last run not taken back, and the one before it that is not either; the
// size of runs for none.
size_t LastRunNotTakenBack(const std::vector<JournalRun>& runs, size_t before);

// Each area left of runs[index] (runs as ReadJournalRunsHere read them), in
// journal order, read from the journal again and given to visit one by one;
// visit gives false, with *error, to stop the reading. False with *error
// when the journal cannot be read or a visit stopped it.
bool ForEachAreaLeft(const std::vector<JournalRun>& runs, size_t index,
                     const std::function<bool(const JournalArea& area, std::string* error)>& visit,
                     std::string* error);
