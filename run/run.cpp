#include "run/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areas/area_file.h"
#include "echoes/echo_entry.h"
#include "echoes/entry_verdict.h"
#include "echoes/installation.h"
#include "echoes/opening.h"
#include "host/host_output.h"
#include "host/host_text.h"
#include "host/termination.h"
#include "journal/journal.h"
#include "msgbase/base_formats.h"
#include "msgbase/message_base.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_path.h"
#include "run/run_display.h"
#include "run/version.h"
#include "screen/cursor_keyboard.h"
#include "terminal/terminal_bridge.h"

namespace {

constexpr uint8_t ColourYellow = 14;
constexpr uint8_t ColourCyan = 3;
constexpr uint8_t ColourLightGrey = 7;

constexpr unsigned PauseShort = 1;
constexpr unsigned PauseFatal = 5;
constexpr uint8_t FatalCursorRow = 25;

constexpr char WriteErrorMessage[] = "Error writing Telegard areas file!";
constexpr char CutBackErrorMessage[] =
    "Error cutting Telegard areas file back to its last whole record!";
// What the "zovek: " lines say was being done.
constexpr char ActionWriteAreasFile[] = "cannot write Telegard areas file";
constexpr char ActionCutBackAreasFile[] =
    "cannot cut back (a partial record is left at the end of) Telegard areas file";
constexpr char ActionCreateBase[] = "cannot create message base file";
constexpr char ActionCommitWrites[] = "cannot flush to disk the areas added to Telegard areas file";
constexpr char ActionWriteJournal[] = "cannot write run journal";
constexpr char ActionCutBackJournal[] =
    "cannot cut back (a partial line is left at the end of) run journal";
constexpr char JournalErrorMessage[] = "Error writing run journal!";
constexpr char ActionSizeForJournal[] =
    "cannot tell the run journal the size of Telegard areas file";
constexpr char FailurePrefix[] = "zovek: ";

// The arguments that ask for the usage text or the version instead of a run.
constexpr const char* HelpArguments[] = {"--help", "-h", "-?", "/?"};
constexpr char VersionArgument[] = "--version";
// The arguments that ask for the activity lines as text when no display shows them.
constexpr const char* VerboseArguments[] = {"--verbose", "-v"};
constexpr char SkippedLead[] = "Skipped ";
constexpr char AddedLead[] = "Added ";
constexpr char ReasonSeparator[] = ": ";
// The line after the summary of a run that skipped an entry.
constexpr char SkipReasonsHint[] = " - Why each echo was skipped: zovekcfg log --skipped\n";

void PrintBanner() {
    ConsoleSetTextColour(ColourYellow);
    ConsolePrintf("\r\n");
    ConsolePrintf("Zovek %s", ZovekVersion);
    ConsolePrintf("\r\n");
    ConsoleSetTextColour(ColourCyan);
    ConsolePrintf(
        "Automatically add message areas to your Telegard v3.02+ BBS using an echolist.\r\n\r\n");
    ConsoleSetTextColour(ColourLightGrey);
}

// The usage text; its first line only when the command line was wrong.
void PrintUsage(bool invalid) {
    if (invalid) {
        DosErrorPrintf("Invalid command line!  Proper usage:\n\n");
    }
    DosPrintf("ZOVEK <echolist>\n\n");
    DosPrintf("<echolist> should be the listing of areas to add to Telegard, in a BACKBONE.NA\n");
    DosPrintf("format.  The BACKBONE.NA format is just like this:\n\n");
    DosPrintf("AREATAG   Description\n");
}

// After the usage text, for --help: the options and the exit codes.
void PrintHelpTail() {
    DosPrintf("\nOptions:\n");
    DosPrintf("  --network NAME  go by zovek.ini's [network NAME]: its echolist (unless one\n");
    DosPrintf("                  is given), defaults file, selection and names; without it\n");
    DosPrintf("                  the network whose echolist the echolist is, if any\n");
    DosPrintf("  --verbose, -v   with no display (no terminal), write each activity line of\n");
    DosPrintf("                  the display to standard output as well\n");
    DosPrintf("  --help, -h      show this text\n");
    DosPrintf("  --version       show the banner only\n");
    DosPrintf("\nExit codes:\n");
    DosPrintf("  0      the run ended, also when ended by Escape; --help, --version\n");
    DosPrintf("  1      no echolist was given, or --network names no network\n");
    DosPrintf("  2      a file cannot be opened, read or written (MAREAS.DAT held by\n");
    DosPrintf("         another run too), the message base directory cannot be used,\n");
    DosPrintf("         zovek.ini cannot be understood, or an echolist line is longer\n");
    DosPrintf("         than 1 MiB\n");
    DosPrintf("  3      the run went through, but message bases could not be created\n");
    DosPrintf("  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP)\n");
}

bool IsHelpArgument(const char* argument) {
    return std::any_of(std::begin(HelpArguments), std::end(HelpArguments),
                       [argument](const char* help) { return std::strcmp(argument, help) == 0; });
}

bool IsVerboseArgument(const char* argument) {
    return std::any_of(
        std::begin(VerboseArguments), std::end(VerboseArguments),
        [argument](const char* verbose) { return std::strcmp(argument, verbose) == 0; });
}

// What the options of the command line ask for.
struct RunOptions {
    bool verbose = false;
    bool networkGiven = false;  // --network NAME, or --network=NAME
    std::string network;
};

// The command line less its options: what is left, in order; false when
// --network ends the line with no name after it.
bool WithoutOptions(int argc, char** argv, RunOptions* options, std::vector<char*>* left) {
    constexpr char NetworkOption[] = "--network";
    constexpr size_t NetworkOptionLength = sizeof NetworkOption - 1;
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (i > 0 && IsVerboseArgument(argument)) {
            options->verbose = true;
        } else if (i > 0 && std::strcmp(argument, NetworkOption) == 0) {
            if (i + 1 == argc) {
                return false;
            }
            options->networkGiven = true;
            options->network = argv[++i];
        } else if (i > 0 && std::strncmp(argument, NetworkOption, NetworkOptionLength) == 0 &&
                   argument[NetworkOptionLength] == '=') {
            options->networkGiven = true;
            options->network = argument + NetworkOptionLength + 1;
        } else {
            left->push_back(argv[i]);
        }
    }
    return true;
}

// An activity line of the display as a line of text on standard output, with
// --verbose when no display shows it: its parts, joined only when it goes out.
void VerboseLine(const RunState& run, std::initializer_list<std::string_view> parts) {
    if (run.verboseLines) {
        std::string text;
        for (const std::string_view part : parts) {
            text += part;
        }
        text += '\n';
        HostLineOutput(LineChannel::StandardOutput, text.data(), text.size(), 0);
    }
}

void ReportProgress(const char* line) {
    DosPrintf("%s\n", line);
}

// The sysop learns once per drive what to set for a drive nothing maps: after
// each step that may have used a path on one, before what failed is said.
void ReportUnmappedDrives() {
    for (const char drive : TakeUnmappedDrives()) {
        HostErrorLine(std::string(FailurePrefix) + UnmappedDriveText(drive) + "; " +
                      DriveVariableHint(drive) + "\n");
    }
}

void ReportFailure(const RunFailure& failure) {
    ReportUnmappedDrives();
    HostErrorLine(FailureLine(failure));
}

// A file failure put in the run's words.
FileFailure Doing(const char* action, FileFailure file) {
    file.action = action;
    return file;
}

RunFailure StreamFailure(const char* message, const char* action, DosFile* stream) {
    return RunFailure{.message = message, .file = Doing(action, DosStreamFailure(stream))};
}

// Creates the message base of an added area in format, null when the
// configuration asks for none (Ready: nothing to make).
BaseOutcome CreateBase(const EchoEntry& entry, const BaseFormatInfo* format,
                       const BaseLimits& limits, ExtensionCase extensions,
                       BaseCreationReport* report) {
    return format != nullptr ? format->create(entry.basePath, limits, report, extensions)
                             : BaseOutcome::Ready;
}

// Puts zovek.ini's settings in force; what makes the file unusable (which
// line and why), or nothing when it is in force.
std::optional<RunFailure> ApplyHostSettings(LoadedInstallation& installation) {
    std::string problem;
    if (!PutSettingsInForce(installation, &problem)) {
        return RunFailure{.file = FileFailure{.dosPath = HostSettingsFileName}, .problem = problem};
    }
    return std::nullopt;
}

// ---- The run journal ------------------------------------------------------

RunFailure JournalFailure(const char* action, const FileFailure& failure) {
    return RunFailure{.message = JournalErrorMessage, .file = Doing(action, failure)};
}

// Writes the run line, on disk before the first record: a run that cannot
// journal what it does ends before it changes anything. Fills in what the
// area lines take from the run's start; gives what failed, or nothing.
std::optional<RunFailure> JournalRunStart(RunState& run, const char* echolistPath,
                                          int32_t startTime, DosFile* areaFile,
                                          RunJournal* journal) {
    const Configuration& config = run.installation.config;
    journal->baseHostDirectory = DosHostPath(config.messageBaseDirectory);
    if (!journal->baseHostDirectory.empty() && journal->baseHostDirectory.back() != '/') {
        journal->baseHostDirectory += '/';
    }
    // The size the run starts from is what undo cuts MAREAS.DAT back to: a
    // run that cannot tell it journals nothing and appends nothing.
    errno = 0;
    const long areasSize = DosTell(areaFile);
    if (areasSize < 0) {
        RunFailure failure = StreamFailure(JournalErrorMessage, ActionSizeForJournal, areaFile);
        failure.file.error = errno != 0 ? errno : EIO;
        return failure;
    }
    const JournalLine line = RunStartLine(
        std::to_string(HostClockNanoseconds()), startTime, echolistPath, config.areasFilePath,
        DosHostPath(config.areasFilePath.c_str()), areasSize, run.installation.network);
    FileFailure failure{};
    const JournalStart start = run.journal.Begin(line, &failure);
    if (start != JournalStart::Begun) {
        return JournalFailure(
            start == JournalStart::CannotCutBack ? ActionCutBackJournal : ActionWriteJournal,
            failure);
    }
    return std::nullopt;
}

// The name the files of an entry's base are made under: its base path's last
// part, the tag's first characters as the echolist has them (the record's
// base name is that in upper case).
const char* BaseFileStem(const Configuration& config, const EchoEntry& entry) {
    const size_t directory = std::strlen(config.messageBaseDirectory);
    return std::strlen(entry.basePath) >= directory ? entry.basePath + directory : "";
}

// The format the configuration creates bases in ("none" when it creates none).
const char* ConfiguredFormat(const Configuration& config) {
    const BaseFormatInfo* format = CreatedBaseFormat(config);
    return format != nullptr ? format->name : BaseFormatNoneName;
}

// The area line of an appended area; what failed when it cannot be written
// (the run stops there, as at a record it cannot write), or nothing.
std::optional<RunFailure> JournalAreaAdded(RunState& run, const RunJournal& journal,
                                           const EchoEntry& entry, const BaseCreationReport& base,
                                           bool baseMade) {
    if (!run.journal.Active()) {
        return std::nullopt;  // nothing would be written: the line is not built
    }
    const Configuration& config = run.installation.config;
    FileFailure failure{};
    if (!run.journal.WriteArea(
            {.sequence = static_cast<uint32_t>(config.areaTemplate.sequenceNumber),
             .tag = entry.listTag,
             .baseName = entry.baseName,
             .basePath = entry.basePath,
             .baseHostDirectory = journal.baseHostDirectory,
             .baseHostName = BaseFileStem(config, entry),
             .format = ConfiguredFormat(config),
             .files = &base.made,
             .described = true,
             .description = entry.listDescription,
             .utf8 = entry.listText == EcholistText::Utf8,
             .baseMade = baseMade},
            &failure)) {
        return JournalFailure(ActionWriteJournal, failure);
    }
    return std::nullopt;
}

// The skip line of a skipped entry; what failed when it cannot be written
// (the run stops there, as at an area line), or nothing.
std::optional<RunFailure> JournalEntrySkipped(RunState& run, const EchoEntry& entry,
                                              EntryVerdict verdict, const std::string& reason) {
    if (!run.journal.Active()) {
        return std::nullopt;
    }
    FileFailure failure{};
    if (!run.journal.WriteSkip({entry.listTag, entry.baseName, SkipCode(verdict), reason,
                                entry.listText == EcholistText::Utf8},
                               &failure)) {
        return JournalFailure(ActionWriteJournal, failure);
    }
    return std::nullopt;
}

// A skipped entry on the display, in the journal and in the verbose lines;
// what failed when its journal line cannot be written, or nothing.
std::optional<RunFailure> ReportSkip(RunState& run, const EchoEntry& entry, EntryVerdict verdict) {
    WriteActivityPair(AttrActivity, SkippedLead, entry.displayText);
    if (!run.verboseLines && !run.journal.Active()) {
        return std::nullopt;  // nobody reads the reason: it is not built
    }
    const std::string reason = SkipReasonText(
        verdict, HolderOfName(run.installation, entry, verdict, run.earlierRuns.Lookup()));
    VerboseLine(run, {SkippedLead, entry.displayText, ReasonSeparator, reason});
    return JournalEntrySkipped(run, entry, verdict, reason);
}

// The end line, on disk; what failed when it cannot be written, or nothing.
std::optional<RunFailure> JournalRunEnd(RunState& run, const char* how, const RunCounts& counts,
                                        int signal, const char* reason) {
    JournalLine line =
        RunEndLine(run.journal.RunId(), how, counts.added, counts.skipped, signal, reason);
    NoteBasesNotMade(line, counts.basesNotMade);
    FileFailure failure{};
    if (!run.journal.End(line, &failure)) {
        return JournalFailure(ActionWriteJournal, failure);
    }
    return std::nullopt;
}

// The loop's streams opened with the display up, in the run's order: the
// echolist; then, once the display says areas are being added and the start
// time is taken, MAREAS.DAT for appending and MAREAS.IDX. What could not be
// opened, or nothing.
std::optional<RunFailure> OpenRunStreams(LoadedInstallation& installation,
                                         const std::string& echolistLookup, RunStreams* streams,
                                         int32_t* startTime) {
    const OpenedEcholist opened =
        OpenEcholist(echolistLookup, installation.settings.echolistEncoding);
    if (opened.stream == nullptr) {
        return opened.failure;
    }
    streams->echolist = opened.stream;
    streams->echolistText = opened.text;
    WriteMessageLine(MessageAdding);
    *startTime = DosTime();
    streams->areaFile = DosOpenHeld("ab");
    if (streams->areaFile == nullptr) {
        return OpenFailure(AreasFileErrorMessage, ActionOpenAreasFile);
    }
    const OpenedStream index = OpenAreaIndex(installation.config);
    if (index.stream == nullptr) {
        return index.failure;
    }
    streams->areaIndex = index.stream;
    return std::nullopt;
}

// After the loop came to the end of the list, to Escape or to a stop signal,
// the streams are closed and what the run wrote is flushed to disk: the
// loop's outcome, or the failure of either. MAREAS.DAT stays held.
LoopOutcome CloseRunStreams(const RunStreams& streams, const LoopOutcome& outcome) {
    if (outcome.end == LoopEnd::Failure) {
        return outcome;
    }
    DosClose(streams.echolist);
    int areaFileClosed = DosClose(streams.areaFile);
    DosClose(streams.areaIndex);
    if (areaFileClosed != 0) {
        return {LoopEnd::Failure, 0,
                StreamFailure(WriteErrorMessage, ActionWriteAreasFile, streams.areaFile)};
    }
    // What the run wrote is on disk before it says it is done.
    if (DosCommitWrites() != 0) {
        const int error = errno;
        RunFailure commit = StreamFailure(WriteErrorMessage, ActionCommitWrites, streams.areaFile);
        commit.file.error = error;
        return {LoopEnd::Failure, 0, commit};
    }
    return outcome;
}

// How the journal's end line names each way the run ends.
const char* JournalEndOf(LoopEnd end) {
    switch (end) {
        case LoopEnd::EndOfList:
            return JournalEndFinished;
        case LoopEnd::Escape:
            return JournalEndEscape;
        case LoopEnd::Signal:
            return JournalEndSignal;
        case LoopEnd::Failure:
            break;
    }
    return JournalEndFailed;
}

// A pause for a person reading the display; nobody reads it when it is shown
// on no terminal (a run from cron or a script), and the run goes on at once.
void PauseForReader(unsigned seconds) {
    if (TerminalShowsDisplay()) {
        DosPause(seconds);
    }
}

// The display taken down, the console back where the user's screen was.
void BackToLineMode(const RunState& run) {
    CloseRunDisplay(run.screen);
    ConsoleSetTextColour(ColourLightGrey);
    ConsoleGotoXY(1, run.screen.savedCursorRow);
}

void PrintSummary(const RunCounts& counts) {
    if (counts.basesNotMade > 0) {
        DosPrintf(" - Areas added: %ld, skipped: %ld, bases not created: %ld\n", counts.added,
                  counts.skipped, counts.basesNotMade);
    } else {
        DosPrintf(" - Areas added: %ld, skipped: %ld\n", counts.added, counts.skipped);
    }
    // The journal holds why; this names the reader that shows it.
    if (counts.skipped > 0) {
        DosPrintf("%s", SkipReasonsHint);
    }
}

void PrintStoppedBySignal(int signal) {
    const char* name = TerminationSignalName(signal);
    if (name != nullptr) {
        DosPrintf(" - Stopped by signal %s\n", name);
    } else {
        DosPrintf(" - Stopped by signal %d\n", signal);
    }
}

// A signal ended the run after the entry in hand, its streams closed and on
// disk: the display goes, the summary says what was done and why the run
// stopped, and the INDEX reminder follows, for the areas it added.
int EndOnSignal(const RunState& run, const RunCounts& counts, int signal) {
    BackToLineMode(run);
    PrintSummary(counts);
    PrintStoppedBySignal(signal);
    DosPrintf("\n%s", IndexRebuildReminder);
    return ExitSignalBase + signal;
}

// The run went through (to the end of the list or to Escape): the display
// says so and goes, and the summary, what stopped the run early, and the
// INDEX reminder follow.
int EndWithSummary(const RunState& run, const RunCounts& counts, LoopEnd end, int32_t startTime) {
    WriteMessageLine(MessageFinished);
    int32_t endTime = DosTime();
    PauseForReader(PauseShort);
    BackToLineMode(run);
    PrintSummary(counts);
    const int signal = PendingTermination();
    if (signal != 0) {
        PrintStoppedBySignal(signal);
    } else if (end == LoopEnd::Escape) {
        DosPrintf(" - Stopped by Escape before the end of the echolist\n");
    }
    DosPrintf(" - Elapsed time: %ld seconds\n\n", static_cast<long>(endTime - startTime));
    DosPrintf("%s", IndexRebuildReminder);
    if (signal != 0) {
        return ExitSignalBase + signal;
    }
    return counts.basesNotMade > 0 ? ExitBasesNotMade : ExitNormal;
}

}  // namespace

std::string FailureLine(const RunFailure& failure) {
    // One line, whatever bytes the paths hold; the host path as the host
    // names it, the DOS path as DOS shows it.
    constexpr FailureTextForm ShownOnHost = {HostTextOfBoard, HostTextOfHost};
    return std::string(FailurePrefix) + FailureText(failure, ShownOnHost) + "\n";
}

int FatalBeforeDisplay(const RunFailure& failure) {
    ReportUnmappedDrives();
    if (failure.message != nullptr) {
        DosPrintf("%s", failure.message);
    }
    SetCursorType(CursorNormal);
    ConsoleSetAutoScroll(true);
    DosCloseAll();
    ReportFailure(failure);
    return ExitFatal;
}

int FatalOnDisplay(const RunFailure& failure) {
    ReportUnmappedDrives();
    WriteActivityLine(AttrActivityError, "%s", failure.message);
    PauseForReader(PauseFatal);
    SetCursorType(CursorNormal);
    ConsoleSetAutoScroll(true);
    DosCloseAll();
    ConsoleGotoXY(1, FatalCursorRow);
    DosPrintf("\n");
    ReportFailure(failure);
    return ExitFatal;
}

LoopOutcome ProcessEchoes(RunState& run, const RunStreams& streams, const char* echolistPath,
                          const RunJournal& journal, RunCounts& counts) {
    LoadedInstallation& installation = run.installation;
    Configuration& config = installation.config;
    EchoEntry& entry = run.entry;
    const BaseFormatInfo* const baseFormat = CreatedBaseFormat(config);
    const BaseLimits baseLimits = ConfiguredBaseLimits(config);
    const ExtensionCase extensions = BaseExtensions(installation.settings);
    Echolist echolist(streams.echolist, streams.echolistText, installation.settings);
    LoopOutcome outcome{LoopEnd::EndOfList, 0, {}};
    // Stops the loop with the outcome given.
    auto stop = [&outcome](LoopOutcome stopped) {
        outcome = std::move(stopped);
        return false;
    };
    JudgeEachEntry(installation, echolist, streams.areaIndex, entry, [&](EntryVerdict verdict) {
        if (verdict == EntryVerdict::Comment) {
            return true;
        }
        if (verdict != EntryVerdict::Add) {
            ++counts.skipped;
            if (const auto unjournalled = ReportSkip(run, entry, verdict)) {
                return stop({LoopEnd::Failure, 0, *unjournalled});
            }
        } else {
            const AppendOutcome appended =
                AppendArea(config.areaFile, config.areaTemplate, streams.areaFile,
                           entry.recordDescription, entry.baseName);
            if (appended == AppendOutcome::PartialLeft) {
                WriteActivityLine(AttrActivityError, "%s", WriteErrorMessage);
                return stop(
                    {LoopEnd::Failure, 0,
                     StreamFailure(CutBackErrorMessage, ActionCutBackAreasFile, streams.areaFile)});
            }
            if (appended != AppendOutcome::Written) {
                return stop(
                    {LoopEnd::Failure, 0,
                     StreamFailure(WriteErrorMessage, ActionWriteAreasFile, streams.areaFile)});
            }
            ++counts.added;
            NoteAddedTag(config.areaFile, entry.baseName, entry.wholeTag);
            BaseCreationReport base{};
            const BaseOutcome created =
                CreateBase(entry, baseFormat, baseLimits, extensions, &base);
            ReportUnmappedDrives();
            const auto unjournalled =
                JournalAreaAdded(run, journal, entry, base, created != BaseOutcome::Failed);
            WriteActivityPair(AttrActivity, AddedLead, entry.displayText);
            VerboseLine(run, {AddedLead, entry.displayText});
            if (created == BaseOutcome::Failed) {
                ++counts.basesNotMade;
                WriteActivityLine(AttrActivityError, "Error creating message base %s!",
                                  entry.basePath);
                VerboseLine(run, {"Error creating message base ", entry.basePath, "!"});
                ReportFailure(RunFailure{.file = Doing(ActionCreateBase, base.failure)});
            }
            if (unjournalled) {
                return stop({LoopEnd::Failure, 0, *unjournalled});
            }
        }
        int signal = PendingTermination();
        if (signal != 0) {
            return stop({LoopEnd::Signal, signal, {}});
        }
        if (PollEscape() == KeyEscape) {
            WriteActivityLine(AttrActivity, "Closing echolist (%s)", echolistPath);
            WriteActivityLine(AttrActivity, "Escape pressed -- aborting");
            DosPause(PauseShort);
            return stop({LoopEnd::Escape, 0, {}});
        }
        return true;
    });
    if (outcome.end == LoopEnd::EndOfList && echolist.lineTooLong) {
        return {LoopEnd::Failure, 0, EcholistNotTextFailure(echolistPath)};
    }
    return outcome;
}

int EndRun(RunState& run, const RunStreams& streams, const LoopOutcome& loop,
           const RunCounts& counts, int32_t startTime) {
    LoopOutcome outcome = CloseRunStreams(streams, loop);
    const auto unjournalled =
        JournalRunEnd(run, JournalEndOf(outcome.end), counts, outcome.signal,
                      outcome.end == LoopEnd::Failure ? outcome.failure.message : nullptr);
    // MAREAS.DAT is held until the journal says how the run ended, so no undo
    // takes back a run that is still finishing.
    DosReleaseHold();
    if (unjournalled && (outcome.end == LoopEnd::EndOfList || outcome.end == LoopEnd::Escape)) {
        outcome = {LoopEnd::Failure, 0, *unjournalled};
    } else if (unjournalled) {
        ReportFailure(*unjournalled);  // the run ends for another reason already
    }
    switch (outcome.end) {
        case LoopEnd::Signal:
            return EndOnSignal(run, counts, outcome.signal);
        case LoopEnd::Failure:
            return FatalOnDisplay(outcome.failure);
        case LoopEnd::EndOfList:
        case LoopEnd::Escape:
            break;
    }
    return EndWithSummary(run, counts, outcome.end, startTime);
}

int ZovekMain(int argumentCount, char** arguments) {
    // The run's state: one, in static storage, as every record of the run
    // is, zero at program start, and passed by reference to all that reads
    // it; nothing below keeps any of it.
    static RunState run;
    LoadedInstallation& installation = run.installation;
    InstallTerminationHandlers();
    StartTerminalBridge();
    RunOptions options;
    std::vector<char*> left;
    const bool understood = WithoutOptions(argumentCount, arguments, &options, &left);
    const int argc = static_cast<int>(left.size());
    char** const argv = left.data();
    run.verboseLines = options.verbose && !TerminalShowsDisplay();
    PrintBanner();
    // An empty argument names no file: it is no echolist, as a missing one;
    // a network may name the echolist instead.
    const bool echolistGiven = argc >= 2 && argv[1][0] != '\0';
    if (!understood || (!echolistGiven && !options.networkGiven) ||
        (options.networkGiven && options.network.empty())) {
        PrintUsage(true);
        return ExitUsage;
    }
    if (echolistGiven && IsHelpArgument(argv[1])) {
        PrintUsage(false);
        PrintHelpTail();
        return ExitNormal;
    }
    if (echolistGiven && std::strcmp(argv[1], VersionArgument) == 0) {
        return ExitNormal;
    }
    if (const auto settingsFailure = ApplyHostSettings(installation)) {
        return FatalBeforeDisplay(*settingsFailure);
    }
    std::string echolistArgument = echolistGiven ? argv[1] : "";
    std::string problem;
    if (!PutRunNetworkInForce(installation, options.networkGiven ? &options.network : nullptr,
                              &echolistArgument, &problem)) {
        HostErrorLine(FailurePrefix + problem + "\n");
        return ExitUsage;
    }
    // The lines on the host show the board's text in its code page from here
    // on; the display keeps the PC's.
    SetHostBoardCodePage(installation.settings.codePage);
    if (!installation.network.empty()) {
        // The journal tells what the other networks' areas carry.
        run.earlierRuns.ReadTagsIn(
            [&settings = installation.settings](const std::string& network) -> const CodePage& {
                return CodePageOfNetwork(settings, network);
            });
        installation.otherNetworks = run.earlierRuns.OtherNetworkLookup(installation.network);
    }
    const std::string echolist = EcholistName(echolistArgument.c_str());
    const char* echolistPath = echolist.c_str();
    DosPrintf(" - Using echolist '%s'\n", echolistPath);
    if (!installation.network.empty()) {
        DosPrintf(" - Using network '%s'\n", installation.network.c_str());
    }
    DosPrintf(" - Reading configuration\n");
    if (const auto configFailure =
            LoadRunConfiguration(installation, ReportProgress, AreasFileUse::Append)) {
        return FatalBeforeDisplay(*configFailure);
    }
    if (const auto directoryFailure = CheckBaseDirectory(installation.config)) {
        return FatalBeforeDisplay(*directoryFailure);
    }

    SetTerminationDeferred(true);
    OpenRunDisplay(run.screen, echolistPath);

    RunStreams streams{};
    int32_t startTime = 0;
    if (const auto openFailure = OpenRunStreams(
            installation, EcholistLookupPath(echolistArgument.c_str()), &streams, &startTime)) {
        return FatalOnDisplay(*openFailure);
    }
    RunJournal journal{};
    if (const auto journalFailure =
            JournalRunStart(run, echolistPath, startTime, streams.areaFile, &journal)) {
        return FatalOnDisplay(*journalFailure);
    }

    RunCounts counts{};
    const LoopOutcome outcome = ProcessEchoes(run, streams, echolistPath, journal, counts);
    return EndRun(run, streams, outcome, counts, startTime);
}
