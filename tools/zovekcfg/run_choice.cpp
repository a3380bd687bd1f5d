#include "tools/zovekcfg/run_choice.h"

#include <cerrno>
#include <cstdlib>

#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

std::string Started(const JournalRun& run) {
    return "(started " + run.started + ")";
}

// Whether --all leaves nothing because every run that added areas was taken
// back: then "no run added an area" would be untrue.
bool AnyAreasTakenBack(const std::vector<JournalRun>& runs) {
    for (const JournalRun& run : runs) {
        if (run.TakenBack() && run.areaCount != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string RunRequestProblem(const RunRequest& request) {
    return request.all && !request.number.empty() ? "--all and --run name different runs; give one"
                                                  : std::string();
}

bool ChooseRuns(const std::vector<JournalRun>& runs, const RunRequest& request,
                const RunWords& words, std::vector<size_t>* chosen, std::string* why) {
    const std::string nothing = std::string(words.nothing) + ": ";
    if (runs.empty()) {
        *why = nothing + JournalFileName + " holds no run";
        return false;
    }
    const JournalRun& last = runs.back();
    if (!request.number.empty()) {
        char* end = nullptr;
        errno = 0;
        const unsigned long number = std::strtoul(request.number.c_str(), &end, 10);
        if (request.number[0] == '-' || *end != '\0' || errno != 0 || number == 0 ||
            number > runs.size()) {
            *why = "--run: " + Quoted(request.number) + " is not a run of " + JournalFileName +
                   " (1 to " + std::to_string(runs.size()) + ")";
            return false;
        }
        const JournalRun& run = runs[number - 1];
        if (run.TakenBack()) {
            *why = "run " + request.number + " " + Started(run) + " was taken back";
            return false;
        }
        if (run.AreasLeft() == 0) {
            *why = nothing + "run " + request.number + " added no area";
            return false;
        }
        chosen->push_back(number - 1);
        return true;
    }
    if (!request.all) {
        if (last.TakenBack()) {
            *why = nothing + "the last run " + Started(last) + " was taken back (" + words.allFor +
                   ")";
            return false;
        }
        if (last.AreasLeft() == 0) {
            *why =
                nothing + "the last run " + Started(last) + " added no area; " + words.allForAreas;
            return false;
        }
        chosen->push_back(runs.size() - 1);
        return true;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].TakenBack() && runs[i].AreasLeft() != 0) {
            chosen->push_back(i);
        }
    }
    if (chosen->empty()) {
        *why = nothing + (AnyAreasTakenBack(runs)
                              ? std::string("every run of ") + JournalFileName +
                                    " that added areas was taken back"
                              : std::string("no run of ") + JournalFileName + " added an area");
        return false;
    }
    return true;
}

size_t LastRunNotTakenBack(const std::vector<JournalRun>& runs, size_t before) {
    for (size_t i = before; i > 0; --i) {
        if (!runs[i - 1].TakenBack()) {
            return i - 1;
        }
    }
    return runs.size();
}

bool ForEachAreaLeft(const std::vector<JournalRun>& runs, size_t index,
                     const std::function<bool(const JournalArea& area, std::string* error)>& visit,
                     std::string* error) {
    JournalReading reading;
    const JournalRun& run = runs[index];
    bool stopped = false;
    std::string stop;
    // A run line that repeats an id takes the lines after it: only those
    // that reach this run are its own.
    JournalAreaSink sink;
    sink.runId = run.id;
    sink.visit = [&](const JournalArea& area, std::string*) {
        if (reading.byId[run.id] != index || !run.AreaLeft(area.sequence) || visit(area, &stop)) {
            return true;
        }
        stopped = true;
        return false;
    };
    reading.sink = &sink;
    if (ReadJournalHere(&reading, error)) {
        return true;
    }
    if (stopped) {
        *error = stop;
    }
    return false;
}
