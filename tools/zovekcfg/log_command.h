// zovekcfg log [--run N | --all] [--skipped] [--json]: what zovek's runs did,
// as the run journal ZOVEK.LOG tells it, for a person or for a script.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tools/zovekcfg/command.h"

extern const Command LogCommand;

// The runs a reader shows, by their place in runs: the N-th with run ("1" is
// the oldest), every one with all, else the last. False with why (run is
// not a number of a run of the journal).
bool ChooseLogRuns(const std::string& run, bool all, const std::vector<JournalRun>& runs,
                   std::vector<size_t>* chosen, std::string* why);
