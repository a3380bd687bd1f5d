#include "tools/zovekcfg/drive_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/ascii.h"
#include "host/host_io.h"
#include "settings/settings.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/settings_editor.h"
#include "tools/zovekcfg/text_codec.h"

constexpr const char* DriveHelp =
    "Usage: zovekcfg drive\n"
    "       zovekcfg drive X: DIR [--force]\n"
    "       zovekcfg drive --remove X:\n"
    "\n"
    "List, set or remove the host directory that a DOS drive stands for, in\n"
    "zovek.ini's [drives] in the current directory, beside zovek.dat. zovek and\n"
    "zovekcfg resolve a DOS path on drive X: (C:\\TG\\) in that directory.\n"
    "\n"
    "  (no arguments)   list every mapped drive and where its mapping comes from\n"
    "  X: DIR           map drive X: to DIR (absolute, or relative to the current\n"
    "                   directory), in place of a mapping the file has\n"
    "  --remove X:      remove drive X:'s mapping from the file\n"
    "  --force          map DIR even when it is not a directory (yet)\n"
    "\n"
    "An environment variable ZOVEK_DRIVE_X goes before the file's mapping of X:.\n"
    "The file's comments, other sections and order are kept; the file is made\n"
    "when there is none. A zovek.ini that cannot be understood is not changed.\n";

namespace {

constexpr const char* CommandName = "drive";

// "C:" or "C", either case; 0 when the argument is no drive.
char DriveLetter(const std::string& argument) {
    if (argument.empty() || argument.size() > 2 || (argument.size() == 2 && argument[1] != ':')) {
        return 0;
    }
    return IsAsciiLetter(argument[0]) ? AsciiUpper(argument[0]) : 0;
}

std::string DriveName(char letter) {
    return std::string(1, letter) + ":";
}

// The text with drive letter mapped to directory: its line replaced, or a
// new line in [drives] (after the file's last mapping, else after the
// header), or a new [drives] at the end.
std::string WithMapping(const std::string& text, const HostSettings& settings, char letter,
                        const std::string& directory) {
    const int line = settings.driveLines[letter - 'A'];
    if (line != 0) {
        return WithLineReplaced(text, line, std::string(1, letter), directory);
    }
    int lastMapping = 0;
    for (int mapped : settings.driveLines) {
        lastMapping = std::max(lastMapping, mapped);
    }
    return WithLineAdded(text, SectionDrives, lastMapping, std::string(1, letter), directory);
}

void NoteVariable(char letter, const char* doing) {
    const char* variable = DriveVariableValue(letter);
    if (variable != nullptr) {
        std::fprintf(stderr, "zovekcfg: drive: note: %s%c is set and maps drive %c: to %s %s\n",
                     DriveVariablePrefix, letter, letter, Utf8ForTerminal(variable).c_str(), doing);
    }
}

struct DriveOptions {
    std::string drive;
    std::string directory;
    std::string remove;
    bool removing = false;
    bool force = false;
};

int ListDrives(const HostSettings& settings) {
    bool any = false;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string& file = settings.drives[static_cast<size_t>(letter - 'A')];
        const char* variable = DriveVariableValue(letter);
        if (variable == nullptr && file.empty()) {
            continue;
        }
        any = true;
        const std::string where = std::string(HostSettingsFileName) + " line " +
                                  std::to_string(settings.driveLines[letter - 'A']);
        std::string line =
            DriveName(letter) + " " + (variable != nullptr ? variable : file) + "  (";
        if (variable == nullptr) {
            line += where;
        } else {
            line += std::string(DriveVariablePrefix) + letter;
            if (!file.empty()) {
                line += ", in place of " + file + " at " + where;
            }
        }
        std::printf("%s)\n", Utf8ForTerminal(line).c_str());
    }
    if (!any) {
        std::printf("No drive is mapped: %s maps none, and no %sX is set.\n", HostSettingsFileName,
                    DriveVariablePrefix);
    }
    return CfgExitSuccess;
}

int SetDrive(const std::string& text, const HostSettings& settings, char letter,
             const std::string& directory, bool force) {
    if (!force) {
        struct stat info;
        std::string reason;
        if (HostPathStatus(directory.c_str(), &info, true) != 0) {
            reason = std::strerror(errno);
        } else if (!S_ISDIR(info.st_mode)) {
            reason = std::strerror(ENOTDIR);
        }
        if (!reason.empty()) {
            return Failure(CommandName, Quoted(directory) + ": " + reason +
                                            "; nothing was written (--force maps it all the same)");
        }
    }
    const std::string changed = WithMapping(text, settings, letter, directory);
    // The line must read back as exactly this directory, and nothing else may
    // change.
    HostSettings after{};
    std::string problem;
    bool same = ParseHostSettings(changed, &after, &problem) &&
                after.drives[static_cast<size_t>(letter - 'A')] == directory &&
                after.lowerCaseExtensions == settings.lowerCaseExtensions;
    for (size_t i = 0; same && i < settings.drives.size(); ++i) {
        same = i == static_cast<size_t>(letter - 'A') || after.drives[i] == settings.drives[i];
    }
    if (!same) {
        return UsageError(CommandName,
                          Quoted(directory) + " cannot be written in " + HostSettingsFileName +
                              " so that it reads back as it is (blanks at either end, a line "
                              "end, a ';' after a blank, or a line too long)");
    }
    std::string error;
    if (!WriteSettings(changed, &error)) {
        return Failure(CommandName, error);
    }
    NoteVariable(letter, "in place of the file");
    return CfgExitSuccess;
}

int RemoveDrive(const std::string& text, const HostSettings& settings, char letter) {
    const int line = settings.driveLines[letter - 'A'];
    if (line == 0) {
        return Failure(CommandName, std::string(HostSettingsFileName) + " maps no drive " +
                                        DriveName(letter) + "; nothing was written");
    }
    std::string error;
    if (!WriteSettings(WithoutLine(text, line), &error)) {
        return Failure(CommandName, error);
    }
    NoteVariable(letter, "still");
    return CfgExitSuccess;
}

int RunDrive(const DriveOptions& options) {
    const std::string& named = options.removing ? options.remove : options.drive;
    const char letter = DriveLetter(named);
    if (options.removing && !options.drive.empty()) {
        return UsageError(CommandName,
                          "--remove takes the drive alone (" + Quoted(options.drive) + " is more)");
    }
    if (!named.empty() && letter == 0) {
        return UsageError(CommandName, Quoted(named) + " is not a drive letter (C: or C)");
    }
    if (options.removing && named.empty()) {
        return UsageError(CommandName, "--remove needs a drive letter");
    }
    if (!options.removing && letter != 0 && options.directory.empty()) {
        return UsageError(CommandName, "needs the host directory for drive " + DriveName(letter));
    }
    std::string text;
    HostSettings settings{};
    std::string error;
    if (!ReadSettings(&text, &settings, &error)) {
        return Failure(CommandName, error);
    }
    if (options.removing) {
        return RemoveDrive(text, settings, letter);
    }
    if (letter != 0) {
        return SetDrive(text, settings, letter, options.directory, options.force);
    }
    return ListDrives(settings);
}

CommandAction DefineDrive(CLI::App* parser) {
    auto options = std::make_shared<DriveOptions>();
    parser->add_option("DRIVE", options->drive);
    parser->add_option("DIR", options->directory);
    AddValueOption(parser, "--remove", &options->remove, "a drive letter (C:)");
    AddFlag(parser, "--force", &options->force);
    return [options, parser] {
        options->removing = parser->get_option("--remove")->count() > 0;
        return RunDrive(*options);
    };
}

}  // namespace

const Command DriveCommand = {
    .name = CommandName,
    .help = DriveHelp,
    .surplus =
        [](const std::string& argument) {
            return "takes a drive and one DIR (" + Quoted(argument) + " is more)";
        },
    .define = DefineDrive,
};
