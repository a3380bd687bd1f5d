#include "tools/zovekcfg/run_choice.h"

#include <cerrno>
#include <cstdlib>

#include "host/ascii.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

std::string Started(const JournalRun& run) {
    return "(started " + run.started + ")";
}

// Whether run went by the network the request names (any, when it names none).
bool OfNetwork(const JournalRun& run, const RunRequest& request) {
    return request.network.empty() || SameIgnoringCase(run.network, request.network);
}

std::string NetworkText(const std::string& network) {
    return network.empty() ? std::string("no network") : "network " + network;
}

bool Considered(const JournalRun& run, RunsConsidered considers) {
    switch (considers) {
        case RunsConsidered::Every:
            return true;
        case RunsConsidered::NotTakenBack:
            return !run.TakenBack();
        case RunsConsidered::AreasLeft:
            return !run.TakenBack() && run.AreasLeft() != 0;
    }
    return false;
}

// Why a journal with runs (of the request's network) holds none that
// considers takes in. A run that added areas and was taken back makes "no
// run added an area" untrue.
std::string NoneConsidered(const std::vector<JournalRun>& runs, const RunRequest& request,
                           RunsConsidered considers) {
    const std::string of = request.network.empty()
                               ? std::string(" of ") + JournalFileName
                               : " of network " + request.network + " in " + JournalFileName;
    if (considers != RunsConsidered::AreasLeft) {
        return "every run" + of + " was taken back";
    }
    for (const JournalRun& run : runs) {
        if (OfNetwork(run, request) && run.TakenBack() && run.areaCount != 0) {
            return "every run" + of + " that added areas was taken back";
        }
    }
    return "no run" + of + " added an area";
}

}  // namespace

void AddRunOptions(CLI::App* parser, RunRequest* request) {
    AddValueOption(parser, "--run", &request->number, "a run number");
    AddFlag(parser, "--all", &request->all);
}

std::string RunRequestProblem(const RunRequest& request) {
    return request.all && !request.number.empty() ? "--all and --run name different runs; give one"
                                                  : std::string();
}

bool ChooseRuns(const std::vector<JournalRun>& runs, const RunRequest& request,
                const RunSelection& selection, std::vector<size_t>* chosen, std::string* why) {
    const std::string nothing = std::string(selection.nothing) + ": ";
    if (runs.empty()) {
        *why = nothing + JournalFileName + " holds no run";
        return false;
    }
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
        if (!OfNetwork(run, request)) {
            *why = "--run: run " + request.number + " " + Started(run) + " went by " +
                   NetworkText(run.network) + ", not network " + request.network;
            return false;
        }
        if (!Considered(run, selection.considers)) {
            *why = run.TakenBack()
                       ? "run " + request.number + " " + Started(run) + " was taken back"
                       : nothing + "run " + request.number + " added no area";
            return false;
        }
        chosen->push_back(number - 1);
        return true;
    }
    size_t end = runs.size();  // one past the last run of the network
    while (end > 0 && !OfNetwork(runs[end - 1], request)) {
        --end;
    }
    if (end == 0) {
        *why = nothing + "no run of " + JournalFileName + " went by network " + request.network;
        return false;
    }
    const std::string ofNetwork = request.network.empty() ? "" : " of network " + request.network;
    if (!request.all && !selection.lastConsidered) {
        const JournalRun& last = runs[end - 1];
        if (!Considered(last, selection.considers)) {
            *why = nothing + "the last run" + ofNetwork + " " + Started(last) +
                   (last.TakenBack() ? std::string(" was taken back (") + selection.allFor + ")"
                                     : std::string(" added no area; ") + selection.allForAreas);
            return false;
        }
        chosen->push_back(end - 1);
        return true;
    }
    if (!request.all) {
        for (size_t i = end; i > 0; --i) {
            if (OfNetwork(runs[i - 1], request) && Considered(runs[i - 1], selection.considers)) {
                chosen->push_back(i - 1);
                break;
            }
        }
    } else {
        for (size_t i = 0; i < runs.size(); ++i) {
            if (OfNetwork(runs[i], request) && Considered(runs[i], selection.considers)) {
                chosen->push_back(i);
            }
        }
    }
    if (chosen->empty()) {
        *why = nothing + NoneConsidered(runs, request, selection.considers);
        return false;
    }
    return true;
}

bool ReadChosenRuns(const char* command, const RunRequest& request, const RunSelection& selection,
                    JournalReading* reading, std::vector<size_t>* chosen, std::string* why) {
    return ReadJournalRunsNoted(command, reading, why) &&
           ChooseRuns(reading->runs, request, selection, chosen, why);
}

size_t LastRunConsidered(const std::vector<JournalRun>& runs, size_t before,
                         RunsConsidered considers) {
    for (size_t i = before; i > 0; --i) {
        if (Considered(runs[i - 1], considers)) {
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
