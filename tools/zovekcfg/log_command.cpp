#include "tools/zovekcfg/log_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "host/termination.h"
#include "settings/settings.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/json_output.h"
#include "tools/zovekcfg/network_choice.h"
#include "tools/zovekcfg/run_choice.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* CommandName = "log";

constexpr const char* LogHelp =
    "Usage: zovekcfg log [--run N | --all] [--network NAME] [--skipped] [--json]\n"
    "\n"
    "Show what zovek's last run did, as the run journal ZOVEK.LOG in the current\n"
    "directory tells it: when it started, its echolist, how many areas it added\n"
    "and echoes it skipped, how many bases it could not make, how it ended, and\n"
    "whether it was taken back.\n"
    "\n"
    "  --run N     the N-th run of the journal (1 is the oldest)\n"
    "  --all       every run of the journal, those taken back too\n"
    "  --network NAME  the runs of zovek.ini's network NAME alone (its last\n"
    "              run without --all; --run N must be one of them)\n"
    "  --skipped   also every echo the run skipped, with the reason\n"
    "  --json      one JSON object, for scripts: the runs, and with --skipped\n"
    "              the skipped echoes with the number of their run\n"
    "\n"
    "Exit status: 0 when the runs were shown, 1 when there is no journal or no\n"
    "run in it, 2 on bad use.\n";

constexpr char TimeShown[] = "%Y-%m-%d %H:%M:%S UTC";
constexpr size_t TimeShownSize = 32;
// The width of the labels of a run's lines.
constexpr int LabelWidth = 16;

struct LogOptions {
    RunRequest runs;
    NetworkRequest network;
    bool skipped = false;
    bool json = false;
};

// "2026-12-24 06:20:00 UTC" for the journal's "2026-12-24T06:20:00Z"; a time
// that is not one is shown as it stands.
std::string TimeForPerson(const std::string& journalTime) {
    int64_t seconds = 0;
    if (!JournalTimeSeconds(journalTime, &seconds)) {
        return journalTime;
    }
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[TimeShownSize];
    std::strftime(text, sizeof text, TimeShown, &utc);
    return text;
}

// The echoes the run skipped: its end line's count, or, for a run that did
// not end, its skip lines.
long SkippedOf(const JournalRun& run) {
    return run.ended && run.skippedAtEnd >= 0 ? run.skippedAtEnd : static_cast<long>(run.skipCount);
}

// How the run ended, for a person.
std::string EndedText(const JournalRun& run) {
    if (!run.ended) {
        return "not ended: the run was killed, or it is running now";
    }
    if (run.how == JournalEndFinished) {
        return "at the end of the echolist";
    }
    if (run.how == JournalEndEscape) {
        return "stopped by Escape before the end of the echolist";
    }
    if (run.how == JournalEndSignal) {
        const char* name = TerminationSignalName(run.signal);
        return "stopped by signal " +
               (name != nullptr ? std::string(name) : std::to_string(run.signal));
    }
    if (run.how == JournalEndFailed) {
        return "stopped by a failure" + (run.reason.empty() ? "" : ": " + run.reason);
    }
    return run.how;
}

// Whether it was taken back, for a person.
std::string TakenBackText(const JournalRun& run) {
    if (run.undone && run.kept.empty()) {
        return "yes";
    }
    if (run.undone) {
        return "in part: " + std::to_string(run.kept.size()) + " of its areas were kept";
    }
    if (run.undoing) {
        return "an undo began and did not finish (zovekcfg undo finishes it)";
    }
    return "no";
}

void PrintRun(const std::vector<JournalRun>& runs, size_t index) {
    const JournalRun& run = runs[index];
    const auto line = [](const char* label, const std::string& value) {
        std::printf("  %-*s %s\n", LabelWidth, label, value.c_str());
    };
    std::printf("Run %zu of %zu\n", index + 1, runs.size());
    line("Started:", TimeForPerson(run.started));
    line("Echolist:", Utf8ForTerminal(run.echolist));  // as typed on the host
    if (!run.network.empty()) {
        line("Network:", Utf8ForTerminal(run.network));
    }
    line("Areas added:", std::to_string(run.areaCount));
    line("Skipped:", std::to_string(SkippedOf(run)));
    line("Bases not made:", std::to_string(run.basesNotMade));
    line("Ended:", Cp437ForTerminal(EndedText(run)));
    line("Taken back:", TakenBackText(run));
}

// A skip of a run, its texts in the run's code page (page).
void PrintSkip(const JournalSkipped& skip, const CodePage& page) {
    std::printf("    %s: %s\n", TextForTerminal(skip.tag, skip.utf8, page).c_str(),
                BoardTextForTerminal(skip.reason, page).c_str());
}

// A tag or description of the journal for JSON, valid UTF-8 either way.
std::string JournalTextJson(const std::string& text, bool utf8, const CodePage& page) {
    return utf8 ? HostTextToUtf8(text) : BoardTextToUtf8(text, page);
}

JsonDocument RunJson(const std::vector<JournalRun>& runs, size_t index) {
    const JournalRun& run = runs[index];
    const char* signalName = run.signal != 0 ? TerminationSignalName(run.signal) : nullptr;
    return {
        {"number", index + 1},
        {"id", HostTextToUtf8(run.id)},
        {"started", HostTextToUtf8(run.started)},
        {"echolist", HostTextToUtf8(run.echolist)},
        {"network",
         run.network.empty() ? JsonDocument() : JsonDocument(HostTextToUtf8(run.network))},
        {"added", run.areaCount},
        {"skipped", SkippedOf(run)},
        {"basesNotMade", run.basesNotMade},
        {"ended", run.ended},
        {"how", run.ended ? JsonDocument(HostTextToUtf8(run.how)) : JsonDocument()},
        {"signal", signalName != nullptr ? JsonDocument(signalName)
                   : run.signal != 0     ? JsonDocument(run.signal)
                                         : JsonDocument()},
        {"reason", run.reason.empty() ? JsonDocument() : JsonDocument(Cp437ToUtf8Text(run.reason))},
        {"takenBack", run.undone},
        {"keptAreas", run.undone ? run.kept.size() : 0},
        {"undoUnfinished", run.undoing && !run.undone},
    };
}

JsonDocument SkipJson(size_t runNumber, const JournalSkipped& skip, const CodePage& page) {
    return {
        {"run", runNumber},
        {"tag", JournalTextJson(skip.tag, skip.utf8, page)},
        {"baseName", BoardTextToUtf8(skip.baseName, page)},
        {"skip", HostTextToUtf8(skip.code)},
        {"reason", BoardTextToUtf8(skip.reason, page)},
    };
}

// The skip lines of the chosen runs, read from the journal one by one and
// given to each with the place of their run.
bool ForEachSkip(const std::vector<bool>& chosen,
                 const std::function<void(size_t index, const JournalSkipped&)>& each,
                 std::string* error) {
    JournalReading reading;
    JournalAreaSink sink;
    // A run line that repeats an id takes the lines after it: the run a
    // skip line belongs to is the last one read with its id.
    sink.visitSkip = [&](const std::string& runId, const JournalSkipped& skip, std::string*) {
        const size_t index = reading.byId.at(runId);
        if (index < chosen.size() && chosen[index]) {
            each(index, skip);
        }
        return true;
    };
    reading.sink = &sink;
    return ReadJournalHere(&reading, error);
}

int ShowText(const LogOptions& options, const HostSettings& settings,
             const std::vector<JournalRun>& runs, const std::vector<size_t>& chosen) {
    std::vector<bool> wanted(runs.size(), false);
    for (const size_t i : chosen) {
        wanted[i] = true;
    }
    // Each run's lines, then its skipped echoes: a run is shown once the
    // first skip of a later run comes, or at the end.
    size_t shown = 0;
    const auto showUpTo = [&](size_t index) {
        for (; shown < chosen.size() && chosen[shown] <= index; ++shown) {
            if (shown != 0) {
                std::fputc('\n', stdout);
            }
            const JournalRun& run = runs[chosen[shown]];
            PrintRun(runs, chosen[shown]);
            const long skipped = SkippedOf(run);
            if (options.skipped && skipped > static_cast<long>(run.skipCount)) {
                // Skips journalled before the journal kept their reasons.
                std::printf("  %s holds the reasons of %zu of the %ld skipped echoes\n",
                            JournalFileName, run.skipCount, skipped);
            }
            if (options.skipped && run.skipCount != 0) {
                std::printf("  Skipped echoes:\n");
            }
        }
    };
    std::string error;
    if (options.skipped && !ForEachSkip(
                               wanted,
                               [&](size_t index, const JournalSkipped& skip) {
                                   showUpTo(index);
                                   PrintSkip(skip,
                                             CodePageOfNetwork(settings, runs[index].network));
                               },
                               &error)) {
        return Failure(CommandName, error);
    }
    showUpTo(runs.size());
    return CfgExitSuccess;
}

int ShowJson(const LogOptions& options, const HostSettings& settings, const std::string& journal,
             const std::vector<JournalRun>& runs, const std::vector<size_t>& chosen) {
    JsonObjectStream out(stdout);
    out.Member("journal", HostTextToUtf8(journal));
    out.BeginArray("runs");
    for (const size_t i : chosen) {
        out.Element(RunJson(runs, i));
    }
    out.EndArray();
    if (options.skipped) {
        std::vector<bool> wanted(runs.size(), false);
        for (const size_t i : chosen) {
            wanted[i] = true;
        }
        out.BeginArray("skipped");
        std::string error;
        if (!ForEachSkip(
                wanted,
                [&](size_t index, const JournalSkipped& skip) {
                    out.Element(SkipJson(index + 1, skip,
                                         CodePageOfNetwork(settings, runs[index].network)));
                },
                &error)) {
            return Failure(CommandName, error);
        }
        out.EndArray();
    }
    out.End();
    return CfgExitSuccess;
}

int RunLog(const LogOptions& given) {
    LogOptions options = given;
    if (const std::string problem = RunRequestProblem(options.runs); !problem.empty()) {
        return UsageError(CommandName, problem);
    }
    // zovek.ini whole: the skips' texts are in the code page of their run's
    // board.
    HostSettings settings{};
    if (int status = CfgExitSuccess;
        !TakeJournalNetwork(CommandName, &options.network, std::string(), SettingsNeed::Whole,
                            &settings, &options.runs, &status)) {
        return status;
    }
    JournalReading reading;
    std::vector<size_t> chosen;
    std::string error;
    if (!ReadChosenRuns(CommandName, options.runs, LogRuns, &reading, &chosen, &error)) {
        return Failure(CommandName, error);
    }
    const std::vector<JournalRun>& runs = reading.runs;
    std::string journal;
    if (!ResolveHostPath(JournalFileName, &journal, &error)) {
        return Failure(CommandName, error);
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(journal, ec);
    if (!ec) {
        journal = absolute.lexically_normal().string();
    }
    const int status = options.json ? ShowJson(options, settings, journal, runs, chosen)
                                    : ShowText(options, settings, runs, chosen);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return Failure(CommandName,
                       std::string("cannot write to standard output: ") + std::strerror(errno));
    }
    return status;
}

CommandAction DefineLog(CLI::App* parser) {
    auto options = std::make_shared<LogOptions>();
    AddRunOptions(parser, &options->runs);
    AddNetworkOption(parser, &options->network);
    AddFlag(parser, "--skipped", &options->skipped);
    AddFlag(parser, "--json", &options->json);
    return [options] { return RunLog(*options); };
}

}  // namespace

const Command LogCommand = {
    .name = CommandName,
    .help = LogHelp,
    .surplus = NoArgumentsSurplus,
    .define = DefineLog,
};
