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
#include "platform/host_settings.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"

const char* const DriveHelp =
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
constexpr char DrivesSection[] = "drives";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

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

// The file's lines, each with its line end; the text is their concatenation.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lineFeed = text.find('\n', start);
        const size_t end = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

// The line end the file uses (its first), LF for a file without one.
std::string LineEnd(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
            return "\r\n";
        }
        if (!line.empty() && line.back() == '\n') {
            return "\n";
        }
    }
    return "\n";
}

std::string WithoutLineEnd(const std::string& line) {
    size_t length = line.size();
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) {
        --length;
    }
    return line.substr(0, length);
}

// What a mapping line keeps when its directory changes: its indentation and
// an inline comment (blanks, then ';' after the separator).
std::string ReplacedMapping(const std::string& line, char letter, const std::string& directory) {
    const std::string content = WithoutLineEnd(line);
    size_t indent = 0;
    while (indent < content.size() && IsBlank(content[indent])) {
        ++indent;
    }
    std::string comment;
    const size_t separator = content.find_first_of("=:", indent);
    for (size_t i = separator + 1; separator != std::string::npos && i < content.size(); ++i) {
        if (content[i] == ';' && IsBlank(content[i - 1])) {
            size_t blanks = i;
            while (blanks > separator + 1 && IsBlank(content[blanks - 1])) {
                --blanks;
            }
            comment = content.substr(blanks);
            break;
        }
    }
    return content.substr(0, indent) + letter + " = " + directory + comment +
           line.substr(content.size());
}

// The index of the line after the first [drives] header, npos when there is
// none. The file is one the parser understood, so every line that starts
// with '[' is a section header.
size_t AfterDrivesHeader(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t start = 0;
        while (start < line.size() && IsBlank(line[start])) {
            ++start;
        }
        const size_t close = line.find(']', start);
        if (start >= line.size() || line[start] != '[' || close == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(start + 1, close - start - 1);
        if (SameIgnoringCase(name, DrivesSection)) {
            return i + 1;
        }
    }
    return std::string::npos;
}

// The text with drive letter mapped to directory: its line replaced, or a
// new line in [drives] (after the file's last mapping, else after the
// header), or a new [drives] at the end.
std::string WithMapping(const std::string& text, const HostSettings& settings, char letter,
                        const std::string& directory) {
    std::vector<std::string> lines = SplitLines(text);
    const std::string end = LineEnd(lines);
    const int line = settings.driveLines[letter - 'A'];
    if (line != 0) {
        std::string& mapped = lines[static_cast<size_t>(line - 1)];
        mapped = ReplacedMapping(mapped, letter, directory);
        return JoinLines(lines);
    }
    if (!lines.empty() && lines.back().back() != '\n') {
        lines.back() += end;
    }
    int lastMapping = 0;
    for (int mapped : settings.driveLines) {
        lastMapping = std::max(lastMapping, mapped);
    }
    size_t at = lastMapping != 0 ? static_cast<size_t>(lastMapping) : AfterDrivesHeader(lines);
    if (at == std::string::npos) {
        if (!lines.empty() &&
            WithoutLineEnd(lines.back()).find_first_not_of(" \t") != std::string::npos) {
            lines.push_back(end);
        }
        lines.push_back(std::string("[") + DrivesSection + "]" + end);
        at = lines.size();
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                 std::string(1, letter) + " = " + directory + end);
    return JoinLines(lines);
}

std::string WithoutMapping(const std::string& text, int line) {
    std::vector<std::string> lines = SplitLines(text);
    lines.erase(lines.begin() + (line - 1));
    return JoinLines(lines);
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

// zovek.ini as it is now: its text (empty when there is none) and settings.
bool ReadSettings(std::string* text, HostSettings* settings, std::string* error) {
    bool present = false;
    std::string problem;
    if (!ReadHostSettingsFile(text, &present, &problem) ||
        (present && !ParseHostSettings(*text, settings, &problem))) {
        *error = problem;
        return false;
    }
    return true;
}

int ListDrives(const HostSettings& settings) {
    bool any = false;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string& file = settings.drives[letter - 'A'];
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

bool WriteSettings(const std::string& text, std::string* error) {
    StagedFile staged;
    return StageFile(HostSettingsFileName, text, &staged, error) &&
           CommitStagedFile(&staged, error);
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
                after.drives[letter - 'A'] == directory &&
                after.lowerCaseExtensions == settings.lowerCaseExtensions;
    for (int i = 0; same && i < DriveLetterCount; ++i) {
        same = i == letter - 'A' || after.drives[i] == settings.drives[i];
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
    if (!WriteSettings(WithoutMapping(text, line), &error)) {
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

}  // namespace

std::string DriveSurplus(const std::string& argument) {
    return "takes a drive and one DIR (" + Quoted(argument) + " is more)";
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
