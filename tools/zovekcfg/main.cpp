// zovekcfg: makes and inspects zovek.dat and default.dat, lists the message
// areas of a Telegard installation, and sets up a demo installation.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/zovekcfg/area_listing.h"
#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/demo_install.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

constexpr const char* VersionText = "zovekcfg 1.00\n";
constexpr const char* DefaultSystemDirectory = "C:\\TG\\";
constexpr const char* DefaultBaseDirectory = "C:\\TG\\MSGS\\";

constexpr const char* MainHelp =
    "Usage: zovekcfg COMMAND [ARGUMENTS]\n"
    "\n"
    "Make and inspect zovek's configuration files, zovek.dat and default.dat in\n"
    "the current directory, and list the message areas of a Telegard system.\n"
    "\n"
    "Commands:\n"
    "  init [--system DIR] [--bases DIR] [--format jam|squish|none] [--force]\n"
    "                        write zovek.dat and default.dat with sensible defaults\n"
    "  show                  print every field of both files, one per line\n"
    "  set NAME=VALUE...     change fields; each value is checked against its field\n"
    "  areas [PATH] [--json] list the records of a MAREAS.DAT\n"
    "  demo DIR [--force]    create a self-contained demo installation in DIR\n"
    "  help [COMMAND]        show this text, or the help of one command\n"
    "\n"
    "Options:\n"
    "  -h, --help            show this text (after a command: its help)\n"
    "      --version         show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when an operation failed (a file that cannot be\n"
    "read or written, a file in the way), 2 on bad use (an unknown command or\n"
    "option, a value that does not fit its field). Nothing is written on an error.\n";

struct CommandHelp {
    const char* name;
    const char* text;
};

const CommandHelp CommandHelps[] = {
    {"init",
     "Usage: zovekcfg init [--system DIR] [--bases DIR] [--format jam|squish|none] [--force]\n"
     "\n"
     "Write zovek.dat and default.dat in the current directory.\n"
     "\n"
     "  --system DIR   Telegard's system directory, the one that holds CONFIG.TG\n"
     "                 (default C:\\TG\\)\n"
     "  --bases DIR    the directory of the new areas' message bases\n"
     "                 (default C:\\TG\\MSGS\\)\n"
     "  --format F     jam (default) or squish: create message bases of that format;\n"
     "                 none: create no message base files (the records say JAM)\n"
     "  --force        replace files that exist\n"
     "\n"
     "A DIR is a DOS path (C:\\TG\\, mapped through ZOVEK_DRIVE_C) or a host path\n"
     "(/srv/tg/, tg/), ends with its separator (\\ or /) and has at most 40\n"
     "characters. The other defaults: maxMessages 500, maxDays 0, every setting\n"
     "and flag 0, every text empty; change them with zovekcfg set.\n"},
    {"show",
     "Usage: zovekcfg show\n"
     "\n"
     "Print every field of zovek.dat and default.dat, one per line, as\n"
     "'name = value', in the order of the files. Texts are shown in code page 437;\n"
     "a control byte is shown as \\xNN.\n"},
    {"set",
     "Usage: zovekcfg set NAME=VALUE...\n"
     "\n"
     "Change fields of zovek.dat and default.dat. Every value is checked first;\n"
     "when any is wrong, each problem is named and nothing is written.\n"
     "\n"
     "  systemDirectory, baseDirectory   a directory: at most 40 characters,\n"
     "                                   empty or ending with \\ or /\n"
     "  createBases                      1 creates message base files, 0 does not\n"
     "  baseFormat                       jam (1), squish (2), none (0), or 0-255\n"
     "  setting271 ... setting339        0-255 (one byte of the area record)\n"
     "  maxMessages                      -32768 to 32767\n"
     "  maxDays                          0-65535\n"
     "  flag0 ... flag10                 0 or 1 (one bit of the area flags)\n"
     "  text100, text141, text182,       at most 40 characters\n"
     "  text223\n"
     "  text274                          at most 50 characters\n"
     "\n"
     "Texts are typed in UTF-8 and stored in code page 437; a character the code\n"
     "page lacks, or a control character, is refused.\n"},
    {"areas",
     "Usage: zovekcfg areas [PATH] [--json]\n"
     "\n"
     "List the records of a MAREAS.DAT: number, sequence number, base name,\n"
     "message base format and description. Without PATH, the file that zovek.dat\n"
     "in the current directory leads to: its systemDirectory, CONFIG.TG there,\n"
     "and CONFIG.TG's data directory. DOS paths are resolved through ZOVEK_DRIVE_X\n"
     "as zovek resolves them.\n"
     "\n"
     "  --json   one JSON object: the file, the areas, and fragmentBytes\n"
     "\n"
     "A file whose size is not a multiple of 380 bytes is reported as damaged\n"
     "(exit status 1) after its whole records are listed.\n"},
    {"demo",
     "Usage: zovekcfg demo DIR [--force]\n"
     "\n"
     "Create a self-contained demo installation in DIR: Telegard's system\n"
     "directory tg/ with CONFIG.TG, its data directory tg/data/ with a MAREAS.DAT\n"
     "of four areas and the MAREAS.IDX that lists them, an empty message base\n"
     "directory msgbase/, zovek.dat and default.dat (JAM bases, created), and an\n"
     "echolist BACKBONE.NA of 36 echoes: three the system has already, one named\n"
     "like a DOS device. All paths are relative to DIR; run zovek there:\n"
     "\n"
     "  cd DIR && zovek BACKBONE.NA && zovekcfg areas\n"
     "\n"
     "  --force   write into a DIR that is not empty (the demo's files are\n"
     "            replaced, others are left alone)\n"},
    {"help",
     "Usage: zovekcfg help [COMMAND]\n"
     "\n"
     "Show the usage of zovekcfg, or the help of one command (the same as\n"
     "zovekcfg COMMAND --help). The commands: init, show, set, areas, demo.\n"},
};

const char* FindCommandHelp(const std::string& name) {
    for (const CommandHelp& help : CommandHelps) {
        if (name == help.name) {
            return help.text;
        }
    }
    return nullptr;
}

// Messages name paths read from files (CONFIG.TG's data directory, zovek.dat's
// system directory): their control bytes are shown as \xNN, never sent.
int UsageError(const char* command, const std::string& message) {
    std::fprintf(stderr, "zovekcfg: %s%s%s\n", command, *command ? ": " : "",
                 Utf8ForTerminal(message).c_str());
    std::fprintf(stderr, "Try 'zovekcfg help%s%s'.\n", *command ? " " : "", command);
    return ExitUsage;
}

int Failure(const char* command, const std::string& message) {
    std::fprintf(stderr, "zovekcfg: %s: %s\n", command, Utf8ForTerminal(message).c_str());
    return ExitFailure;
}

bool HasHelpOption(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            return true;
        }
    }
    return false;
}

// "--name VALUE" or "--name=VALUE" at args[*at]; advances past it.
bool TakeOptionValue(const std::vector<std::string>& args, size_t* at, const std::string& name,
                     std::string* value, bool* missing) {
    const std::string& arg = args[*at];
    if (arg == name) {
        if (*at + 1 >= args.size()) {
            *missing = true;
            return true;
        }
        *value = args[++*at];
        return true;
    }
    if (arg.rfind(name + "=", 0) == 0) {
        *value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

bool LoadConfigFile(ConfigFileId file, ConfigImage* image, std::string* error) {
    std::string& bytes = ConfigBytes(image, file);
    if (!ReadHostFile(ConfigFileName(file), &bytes, error)) {
        *error += " (make it with zovekcfg init)";
        return false;
    }
    size_t size = ConfigRecordSize(file);
    if (bytes.size() < size) {
        std::fprintf(stderr,
                     "zovekcfg: note: %s holds %zu bytes, fewer than its %zu; the missing "
                     "bytes read as zero\n",
                     ConfigFileName(file), bytes.size(), size);
        bytes.resize(size, '\0');
    }
    return true;
}

// Writes the named files of the image: every one staged before any is put
// in place.
bool WriteConfigFiles(ConfigImage* image, const std::vector<ConfigFileId>& files,
                      std::string* error) {
    std::vector<StagedFile> staged(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!StageFile(ConfigFileName(files[i]), ConfigBytes(image, files[i]), &staged[i], error)) {
            for (size_t j = 0; j < i; ++j) {
                DiscardStagedFile(&staged[j]);
            }
            return false;
        }
    }
    bool committed = true;
    for (StagedFile& file : staged) {
        if (committed) {
            committed = CommitStagedFile(&file, error);
        } else {
            DiscardStagedFile(&file);
        }
    }
    return committed;
}

bool ParseDirectoryOption(const char* option, const std::string& value, std::string* directory,
                          std::string* error) {
    std::string reason;
    if (!Utf8ToCp437(value, directory, &reason)) {
        *error = std::string(option) + ": '" + value + "' " + reason;
        return false;
    }
    if (!CheckDirectory(*directory, &reason)) {
        *error = std::string(option) + ": " + reason;
        return false;
    }
    return true;
}

int RunInit(const std::vector<std::string>& args) {
    std::string systemDirectory = DefaultSystemDirectory;
    std::string baseDirectory = DefaultBaseDirectory;
    int format = BaseFormatJam;
    bool force = false;
    for (size_t at = 0; at < args.size(); ++at) {
        std::string value;
        bool missing = false;
        std::string error;
        if (args[at] == "--force") {
            force = true;
        } else if (TakeOptionValue(args, &at, "--system", &value, &missing)) {
            if (missing) {
                return UsageError("init", "--system needs a directory");
            }
            if (!ParseDirectoryOption("--system", value, &systemDirectory, &error)) {
                return UsageError("init", error);
            }
        } else if (TakeOptionValue(args, &at, "--bases", &value, &missing)) {
            if (missing) {
                return UsageError("init", "--bases needs a directory");
            }
            if (!ParseDirectoryOption("--bases", value, &baseDirectory, &error)) {
                return UsageError("init", error);
            }
        } else if (TakeOptionValue(args, &at, "--format", &value, &missing)) {
            std::string word = value;
            for (char& c : word) {
                c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
            if (word == "jam") {
                format = BaseFormatJam;
            } else if (word == "squish") {
                format = BaseFormatSquish;
            } else if (word == "none") {
                format = BaseFormatNone;
            } else {
                return UsageError("init",
                                  missing ? "--format needs jam, squish or none"
                                          : "--format: '" + value + "' is not jam, squish or none");
            }
        } else {
            return UsageError("init", "unknown argument '" + args[at] + "'");
        }
    }
    std::error_code ec;
    if (!force) {
        for (ConfigFileId file : {ConfigMain, ConfigDefaults}) {
            if (std::filesystem::exists(ConfigFileName(file), ec)) {
                return Failure("init", std::string(ConfigFileName(file)) +
                                           " exists already; add --force to replace it");
            }
        }
    }
    ConfigImage image = NewConfigImage(systemDirectory, baseDirectory, format);
    std::string error;
    if (!WriteConfigFiles(&image, {ConfigMain, ConfigDefaults}, &error)) {
        return Failure("init", error);
    }
    return ExitSuccess;
}

int RunShow(const std::vector<std::string>& args) {
    if (!args.empty()) {
        return UsageError("show", "takes no arguments ('" + args[0] + "')");
    }
    ConfigImage image;
    std::string error;
    if (!LoadConfigFile(ConfigMain, &image, &error) ||
        !LoadConfigFile(ConfigDefaults, &image, &error)) {
        return Failure("show", error);
    }
    for (size_t i = 0; i < ConfigFieldCount; ++i) {
        std::printf("%s = %s\n", ConfigFields[i].name,
                    FieldValueText(image, ConfigFields[i]).c_str());
    }
    return ExitSuccess;
}

int RunSet(const std::vector<std::string>& args) {
    if (args.empty()) {
        return UsageError("set", "needs at least one NAME=VALUE");
    }
    struct Assignment {
        const ConfigField* field;
        std::string value;
    };
    std::vector<Assignment> assignments;
    std::vector<std::string> problems;
    ConfigImage scratch = NewConfigImage("", "", BaseFormatNone);
    for (const std::string& arg : args) {
        size_t equals = arg.find('=');
        if (equals == std::string::npos) {
            problems.push_back("'" + arg + "' is not NAME=VALUE");
            continue;
        }
        std::string name = arg.substr(0, equals);
        const ConfigField* field = FindConfigField(name);
        if (field == nullptr) {
            problems.push_back("no field is named '" + name + "' (zovekcfg show lists the names)");
            continue;
        }
        std::string error;
        if (!SetFieldValue(&scratch, *field, arg.substr(equals + 1), &error)) {
            problems.push_back(name + ": " + error);
            continue;
        }
        assignments.push_back({field, arg.substr(equals + 1)});
    }
    if (!problems.empty()) {
        for (const std::string& problem : problems) {
            std::fprintf(stderr, "zovekcfg: set: %s\n", Utf8ForTerminal(problem).c_str());
        }
        std::fprintf(stderr, "zovekcfg: set: nothing was written\n");
        return ExitUsage;
    }
    std::vector<ConfigFileId> files;
    for (ConfigFileId file : {ConfigMain, ConfigDefaults}) {
        for (const Assignment& assignment : assignments) {
            if (assignment.field->file == file) {
                files.push_back(file);
                break;
            }
        }
    }
    ConfigImage image;
    std::string error;
    for (ConfigFileId file : files) {
        if (!LoadConfigFile(file, &image, &error)) {
            return Failure("set", error);
        }
    }
    for (const Assignment& assignment : assignments) {
        SetFieldValue(&image, *assignment.field, assignment.value, &error);
    }
    if (!WriteConfigFiles(&image, files, &error)) {
        return Failure("set", error);
    }
    return ExitSuccess;
}

int RunAreas(const std::vector<std::string>& args) {
    bool json = false;
    std::string path;
    bool named = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("areas", "unknown option '" + arg + "'");
        } else if (named) {
            return UsageError("areas", "takes one PATH ('" + arg + "' is a second)");
        } else {
            path = arg;
            named = true;
        }
    }
    std::string hostPath;
    std::string error;
    bool found =
        named ? ResolveHostPath(path, &hostPath, &error) : FindAreasFile(&hostPath, &error);
    if (!found) {
        return Failure("areas", error);
    }
    std::string bytes;
    if (!ReadHostFile(hostPath, &bytes, &error)) {
        return Failure("areas", error);
    }
    AreaListing listing = ListAreas(bytes);
    if (json) {
        std::fputs(AreaJson(hostPath, listing).c_str(), stdout);
    } else {
        std::fputs(AreaTable(listing).c_str(), stdout);
        std::printf("%zu area%s in %s\n", listing.rows.size(), listing.rows.size() == 1 ? "" : "s",
                    Utf8ForTerminal(hostPath).c_str());
    }
    if (listing.fragmentBytes != 0) {
        std::fflush(stdout);
        return Failure("areas", hostPath + " is damaged: its " + std::to_string(bytes.size()) +
                                    " bytes are not a whole number of 380-byte records (" +
                                    std::to_string(listing.fragmentBytes) +
                                    " bytes follow the last whole record)");
    }
    return ExitSuccess;
}

int RunDemo(const std::vector<std::string>& args) {
    bool force = false;
    std::string directory;
    for (const std::string& arg : args) {
        if (arg == "--force") {
            force = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("demo", "unknown option '" + arg + "'");
        } else if (!directory.empty()) {
            return UsageError("demo", "takes one DIR ('" + arg + "' is a second)");
        } else {
            directory = arg;
        }
    }
    if (directory.empty()) {
        return UsageError("demo", "needs the directory to create the demo in");
    }
    std::string summary;
    std::string error;
    if (!CreateDemo(directory, force, &summary, &error)) {
        return Failure("demo", error);
    }
    std::fputs(summary.c_str(), stdout);
    return ExitSuccess;
}

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& args);
};

const Command Commands[] = {
    {"init", RunInit}, {"show", RunShow}, {"set", RunSet}, {"areas", RunAreas}, {"demo", RunDemo},
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty()) {
        std::fputs(MainHelp, stderr);
        return ExitUsage;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h") {
        std::fputs(MainHelp, stdout);
        return ExitSuccess;
    }
    if (command == "--version") {
        std::fputs(VersionText, stdout);
        return ExitSuccess;
    }
    if (command == "help") {
        if (args.empty()) {
            std::fputs(MainHelp, stdout);
            return ExitSuccess;
        }
        const char* help = FindCommandHelp(HasHelpOption(args) ? "help" : args[0]);
        if (help == nullptr) {
            return UsageError("help", "no command is named '" + args[0] + "'");
        }
        std::fputs(help, stdout);
        return ExitSuccess;
    }
    for (const Command& entry : Commands) {
        if (command == entry.name) {
            if (HasHelpOption(args)) {
                std::fputs(FindCommandHelp(command), stdout);
                return ExitSuccess;
            }
            return entry.run(args);
        }
    }
    return UsageError("", "unknown command '" + command + "'");
}
