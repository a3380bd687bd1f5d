#include "tools/zovekcfg/undo_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "areas/area_records.h"
#include "echoes/opening.h"
#include "host/host_io.h"
#include "tools/zovekcfg/area_listing.h"
#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/network_choice.h"
#include "tools/zovekcfg/text_codec.h"
#include "tools/zovekcfg/undo_plan.h"

constexpr const char* UndoHelp =
    "Usage: zovekcfg undo [--dry-run] [--network NAME]\n"
    "\n"
    "Take back the last run of zovek that ZOVEK.LOG in the current directory\n"
    "journals and that is not taken back yet: cut MAREAS.DAT back to its size\n"
    "before the run and remove the message base files the run created. With\n"
    "MAREAS.DAT held as a run holds it, everything is checked first: MAREAS.DAT\n"
    "must end with exactly the run's records (sequence numbers, base names and\n"
    "the template's bytes), and only files in the message base directory, named\n"
    "as the area's base files and holding what they were created with, are\n"
    "removed. Otherwise nothing is changed and the record, file or journal line\n"
    "is named. A base that may hold mail is kept whole with its area's record\n"
    "(an area whose base holds mail stays), and the rest is taken back: one\n"
    "that changed since the run (a message tossed in), one a tosser holds (its\n"
    "lock held or not to be had, or its header open in another program), and\n"
    "one beside a file of its name that the run did not make. A kept area stays\n"
    "an area of its run for export and areafix; a later undo looks at it again.\n"
    "A run that was stopped part-way may have appended one more record it never\n"
    "journalled: that record is cut too, and the files of its base are named\n"
    "and left in place. Undo notes its plan in ZOVEK.LOG first; one that\n"
    "stopped part-way is finished by running it again.\n"
    "\n"
    "  --dry-run   show the records that would be cut, the areas that would be\n"
    "              kept and why, and the files that would be removed; change\n"
    "              nothing\n"
    "  --network NAME  take back the last run only if it went by zovek.ini's\n"
    "              network NAME (MAREAS.DAT is cut back from its end, so the\n"
    "              last run comes first, whichever network it went by)\n"
    "\n"
    "A run that went by a network has its bases in the message base directory\n"
    "of that network's defaults file.\n"
    "\n"
    "Exit status: 0 when the run was taken back (or, with --dry-run, could be),\n"
    "1 when there is no run to take back, every area left of it stays, or it\n"
    "cannot be taken back, 2 on bad use.\n";

namespace {

struct UndoOptions {
    bool dryRun = false;
    NetworkRequest network;
};

// The message base directory a defaults file names, on the host; "" when it
// cannot be read or resolved.
std::string ConfiguredBaseDirectory(const std::string& defaultsFile) {
    std::string directory;
    std::string host;
    std::string error;
    return FindBaseDirectory(&directory, &error, defaultsFile) &&
                   ResolveHostPath(directory, &host, &error)
               ? host
               : std::string();
}

int RunUndo(const UndoOptions& options) {
    struct stat info;
    if (HostPathStatus(MainConfigFileName, &info, true) != 0) {
        return Failure("undo", std::string(MainConfigFileName) +
                                   " is not in the current directory (run zovekcfg undo where "
                                   "zovek runs, beside zovek.dat and ZOVEK.LOG)");
    }
    HostSettings settings{};
    RunRequest runs;
    NetworkRequest requested = options.network;
    if (int status = CfgExitSuccess; !TakeJournalNetwork(
            "undo", &requested, std::string(), SettingsNeed::Sections, &settings, &runs, &status)) {
        return status;
    }
    UndoSetting setting;
    setting.network = runs.network;
    std::string problem;
    if (!FindAreasFile(&setting.areasHost, &problem)) {
        return Failure("undo", problem);
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(setting.areasHost, ec);
    if (!ec) {
        setting.areasHost = absolute.lexically_normal().string();
    }
    setting.baseHostDirectory = ConfiguredBaseDirectory(DefaultsConfigFileName);
    setting.networkBaseDirectory = [&settings](const std::string& network) {
        return ConfiguredBaseDirectory(DefaultsFileOf(settings, network));
    };
    setting.dryRun = options.dryRun;
    UndoPlan plan;
    UndoError error;
    const bool checked = CheckUndo(setting, &plan, &error);
    for (const JournalSkip& skip : plan.skipped) {
        std::fprintf(stderr, "zovekcfg: undo: note: %s\n",
                     Utf8ForTerminal(JournalSkipText(skip)).c_str());
    }
    const bool done = checked && (options.dryRun || plan.nothingLeft || ApplyUndo(&plan, &error));
    ReleaseUndo(&plan);
    if (!done) {
        return Failure("undo", UndoErrorText(error));
    }
    ReportUndo(plan, options.dryRun,
               [](const std::string& line) { std::printf("%s\n", Utf8ForTerminal(line).c_str()); });
    if (plan.remindIndex) {
        std::fputs(IndexRebuildReminder, stdout);
    }
    // Nothing to take back is no success, so that a loop of undos ends.
    return plan.nothingLeft ? CfgExitFailure : CfgExitSuccess;
}

CommandAction DefineUndo(CLI::App* parser) {
    auto options = std::make_shared<UndoOptions>();
    AddFlag(parser, "--dry-run", &options->dryRun);
    AddNetworkOption(parser, &options->network);
    return [options] { return RunUndo(*options); };
}

}  // namespace

const Command UndoCommand = {
    .name = "undo",
    .help = UndoHelp,
    .surplus = NoArgumentsSurplus,
    .define = DefineUndo,
};
