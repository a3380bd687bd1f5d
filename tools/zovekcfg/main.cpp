// zovekcfg: makes and inspects zovek.dat and default.dat, lists the message
// areas of a Telegard installation, and sets up a demo installation.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/zovekcfg/area_listing.h"
#include "tools/zovekcfg/areafix_command.h"
#include "tools/zovekcfg/command.h"
#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/demo_install.h"
#include "tools/zovekcfg/drive_command.h"
#include "tools/zovekcfg/export_command.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/json_output.h"
#include "tools/zovekcfg/preview_command.h"
#include "tools/zovekcfg/text_codec.h"
#include "tools/zovekcfg/undo_command.h"

namespace {


constexpr const char* VersionText = "zovekcfg 1.00\n";
constexpr const char* DefaultSystemDirectory = "C:\\TG\\";
constexpr const char* DefaultBaseDirectory = "C:\\TG\\MSGS\\";
constexpr const char* DefaultFormat = FindBaseFormat(BaseFormatJam)->name;

constexpr const char* MainHelp =
    "Usage: zovekcfg COMMAND [ARGUMENTS]\n"
    "\n"
    "Make and inspect zovek's configuration files, zovek.dat and default.dat in\n"
    "the current directory, list the message areas of a Telegard system, see what\n"
    "a run would do, declare its areas to a tosser and take a run back.\n"
    "\n"
    "Commands:\n"
    "  init [--system DIR] [--bases DIR] [--format jam|squish|none] [--force]\n"
    "                        write zovek.dat and default.dat with sensible defaults\n"
    "  show                  print every field of both files, one per line\n"
    "  set NAME=VALUE...     change fields; each value is checked against its field\n"
    "  areas [PATH] [--json] list the records of a MAREAS.DAT\n"
    "  preview ECHOLIST      what zovek ECHOLIST would add and skip; writes nothing\n"
    "  demo DIR [--force]    create a self-contained demo installation in DIR\n"
    "  drive [X: DIR]        list, set or --remove DOS drives' host directories\n"
    "  export --tosser NAME  the lines that declare the last run's areas to a tosser\n"
    "  areafix --uplink ADDRESS --from ADDRESS (--packet DIR | --text)\n"
    "                        the AreaFix request for the echoes of the last run\n"
    "  undo [--dry-run]      take back the last run that ZOVEK.LOG journals\n"
    "  help [COMMAND]        show this text, or the help of one command\n"
    "\n"
    "Options:\n"
    "  -h, --help            show this text (after a command: its help)\n"
    "      --version         show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when an operation failed (a file that cannot be\n"
    "read or written, a file in the way), 2 on bad use (an unknown command or\n"
    "option, a value that does not fit its field). Nothing is written on an error.\n";

constexpr const char* InitHelp =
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
    "and flag 0, every text empty; change them with zovekcfg set.\n";

constexpr const char* ShowHelp =
    "Usage: zovekcfg show\n"
    "\n"
    "Print every field of zovek.dat and default.dat, one per line, as\n"
    "'name = value', in the order of the files. Texts are shown in code page 437;\n"
    "a control byte is shown as \\xNN.\n";

constexpr const char* SetHelp =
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
    "page lacks, or a control character, is refused.\n";

constexpr const char* AreasHelp =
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
    "(exit status 1) after its whole records are listed.\n";

constexpr const char* DemoHelp =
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
    "            replaced, others are left alone)\n";

constexpr const char* HelpHelp =
    "Usage: zovekcfg help [COMMAND]\n"
    "\n"
    "Show the usage of zovekcfg, or the help of one command (the same as\n"
    "zovekcfg COMMAND --help). The commands: init, show, set, areas, preview,\n"
    "demo, drive, export, areafix, undo, help.\n";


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
        *error = std::string(option) + ": " + Quoted(value) + " " + reason;
        return false;
    }
    if (!CheckDirectory(*directory, &reason)) {
        *error = std::string(option) + ": " + reason;
        return false;
    }
    return true;
}

struct InitOptions {
    std::string system = DefaultSystemDirectory;
    std::string bases = DefaultBaseDirectory;
    std::string format = DefaultFormat;
    bool force = false;
};

int RunInit(const InitOptions& options) {
    std::string systemDirectory;
    std::string baseDirectory;
    uint16_t format = BaseFormatJam;
    std::string error;
    if (!ParseDirectoryOption("--system", options.system, &systemDirectory, &error) ||
        !ParseDirectoryOption("--bases", options.bases, &baseDirectory, &error)) {
        return UsageError("init", error);
    }
    if (!ParseFormatName(options.format, &format)) {
        return UsageError("init",
                          "--format: " + Quoted(options.format) + " is not " + FormatChoices());
    }
    std::error_code ec;
    if (!options.force) {
        for (ConfigFileId file : {ConfigMain, ConfigDefaults}) {
            if (std::filesystem::exists(ConfigFileName(file), ec)) {
                return Failure("init", std::string(ConfigFileName(file)) +
                                           " exists already; add --force to replace it");
            }
        }
    }
    ConfigImage image = NewConfigImage(systemDirectory, baseDirectory, format);
    if (!WriteConfigFiles(&image, {ConfigMain, ConfigDefaults}, &error)) {
        return Failure("init", error);
    }
    return ExitSuccess;
}

CommandAction DefineInit(CLI::App* parser) {
    auto options = std::make_shared<InitOptions>();
    AddValueOption(parser, "--system", &options->system, "a directory");
    AddValueOption(parser, "--bases", &options->bases, "a directory");
    AddValueOption(parser, "--format", &options->format, FormatChoices().c_str());
    AddFlag(parser, "--force", &options->force);
    return [options] { return RunInit(*options); };
}

int RunShow() {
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

CommandAction DefineShow(CLI::App* /*parser*/) {
    return RunShow;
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
            problems.push_back(Quoted(arg) + " is not NAME=VALUE");
            continue;
        }
        std::string name = arg.substr(0, equals);
        const ConfigField* field = FindConfigField(name);
        if (field == nullptr) {
            problems.push_back("no field is named " + Quoted(name) +
                               " (zovekcfg show lists the names)");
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

CommandAction DefineSet(CLI::App* parser) {
    auto assignments = std::make_shared<std::vector<std::string>>();
    parser->add_option("NAME=VALUE", *assignments);
    return [assignments] { return RunSet(*assignments); };
}

struct AreasOptions {
    std::string path;
    bool named = false;
    bool json = false;
};

int RunAreas(const AreasOptions& options) {
    std::string hostPath;
    std::string error;
    bool found = options.named ? ResolveHostPath(options.path, &hostPath, &error)
                               : FindAreasFile(&hostPath, &error);
    if (!found) {
        return Failure("areas", error);
    }
    std::string bytes;
    if (!ReadHostFile(hostPath, &bytes, &error)) {
        return Failure("areas", error);
    }
    AreaListing listing = ListAreas(bytes);
    if (options.json) {
        std::fputs(JsonText(AreaJson(hostPath, listing)).c_str(), stdout);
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

CommandAction DefineAreas(CLI::App* parser) {
    auto options = std::make_shared<AreasOptions>();
    CLI::Option* path = parser->add_option("PATH", options->path);
    AddFlag(parser, "--json", &options->json);
    return [options, path] {
        options->named = path->count() > 0;
        return RunAreas(*options);
    };
}

struct DemoOptions {
    std::string directory;
    bool force = false;
};

int RunDemo(const DemoOptions& options) {
    if (options.directory.empty()) {
        return UsageError("demo", "needs the directory to create the demo in");
    }
    std::string summary;
    std::string error;
    if (!CreateDemo(options.directory, options.force, &summary, &error)) {
        return Failure("demo", error);
    }
    std::fputs(summary.c_str(), stdout);
    return ExitSuccess;
}

CommandAction DefineDemo(CLI::App* parser) {
    auto options = std::make_shared<DemoOptions>();
    parser->add_option("DIR", options->directory);
    AddFlag(parser, "--force", &options->force);
    return [options] { return RunDemo(*options); };
}

const char* FindCommandHelp(const std::string& name);

int RunHelp(const std::string& command) {
    if (command.empty()) {
        std::fputs(MainHelp, stdout);
        return ExitSuccess;
    }
    const char* help = FindCommandHelp(command);
    if (help == nullptr) {
        return UsageError("help", "no command is named " + Quoted(command));
    }
    std::fputs(help, stdout);
    return ExitSuccess;
}

CommandAction DefineHelp(CLI::App* parser) {
    auto command = std::make_shared<std::string>();
    parser->add_option("COMMAND", *command);
    return [command] { return RunHelp(*command); };
}


const Command Commands[] = {
    {"init", InitHelp,
     [](const std::string& argument) { return "unknown argument " + Quoted(argument); },
     DefineInit},
    {"show", ShowHelp,
     [](const std::string& argument) { return "takes no arguments (" + Quoted(argument) + ")"; },
     DefineShow},
    {"set", SetHelp, nullptr, DefineSet},
    {"areas", AreasHelp,
     [](const std::string& argument) {
         return "takes one PATH (" + Quoted(argument) + " is a second)";
     },
     DefineAreas},
    PreviewCommand,
    {"demo", DemoHelp,
     [](const std::string& argument) {
         return "takes one DIR (" + Quoted(argument) + " is a second)";
     },
     DefineDemo},
    {"drive", DriveHelp, DriveSurplus, DefineDrive},
    {"export", ExportHelp, ExportSurplus, DefineExport},
    AreafixCommand,
    {"undo", UndoHelp, UndoSurplus, DefineUndo},
    {"help", HelpHelp,
     [](const std::string& argument) {
         return "takes one COMMAND (" + Quoted(argument) + " is a second)";
     },
     DefineHelp},
};

const char* FindCommandHelp(const std::string& name) {
    for (const Command& command : Commands) {
        if (name == command.name) {
            return command.help;
        }
    }
    return nullptr;
}

// Our own help texts in place of the parser's generated ones.
class HelpTexts : public CLI::FormatterBase {
  public:
    std::string make_help(const CLI::App* parser, std::string /*name*/,
                          CLI::AppFormatMode /*mode*/) const override {
        const char* help =
            parser->get_parent() == nullptr ? MainHelp : FindCommandHelp(parser->get_name());
        return help != nullptr ? help : MainHelp;
    }
};

bool LooksLikeOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

// An unknown option as messages name it: without a value given after '=',
// which may be a secret typed in the wrong place (--password=...).
std::string OptionName(const std::string& argument) {
    return LooksLikeOption(argument) ? argument.substr(0, argument.find('=')) : argument;
}

// The name of the command being parsed, or "" before any.
std::string SelectedCommandName(const CLI::App& parser) {
    std::vector<CLI::App*> selected = parser.get_subcommands();
    return selected.empty() ? std::string() : selected.front()->get_name();
}

// The parser finds a value missing when the command line ends right after an
// option that takes one (it takes the next argument, whatever it looks like),
// and one too many when a flag is given one.
int ValueMismatch(const CLI::App& parser, const std::vector<std::string>& args,
                  const CLI::ParseError& error) {
    std::string name = SelectedCommandName(parser);
    const CLI::App* command = name.empty() ? &parser : parser.get_subcommand(name);
    auto optionOf = [command](const std::string& arg) {
        return LooksLikeOption(arg) ? command->get_option_no_throw(arg.substr(0, arg.find('=')))
                                    : nullptr;
    };
    for (const std::string& arg : args) {
        const CLI::Option* flag = optionOf(arg);
        if (flag != nullptr && flag->get_expected_max() == 0 &&
            arg.find('=') != std::string::npos) {
            return UsageError(name, flag->get_name() + " takes no value");
        }
    }
    const CLI::Option* option = args.empty() ? nullptr : optionOf(args.back());
    if (option == nullptr) {
        return UsageError(name, error.what());
    }
    return UsageError(name, option->get_name() + " needs " + option->get_description());
}

// The arguments after the program's name, with "--name=" of an option that
// takes a value split into "--name" and an empty value, which the parser
// would otherwise look for in the next argument.
std::vector<std::string> Arguments(const CLI::App& parser, int argc, char** argv) {
    auto takesValue = [&parser](const std::string& name) {
        for (const CLI::App* command : parser.get_subcommands({})) {
            const CLI::Option* option = command->get_option_no_throw(name);
            if (option != nullptr && option->get_expected_max() != 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.back() == '=' &&
            takesValue(arg.substr(0, arg.size() - 1))) {
            args.push_back(arg.substr(0, arg.size() - 1));
            args.emplace_back();
        } else {
            args.push_back(arg);
        }
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc <= 1) {
        std::fputs(MainHelp, stderr);
        return ExitUsage;
    }
    CLI::App parser{"", "zovekcfg"};
    parser.formatter(std::make_shared<HelpTexts>());
    parser.allow_extras();
    parser.require_subcommand(0, 1);
    bool version = false;
    AddFlag(&parser, "--version", &version);
    struct Declared {
        const Command* command;
        CLI::App* parser;
        CommandAction action;
    };
    std::vector<Declared> declared;
    for (const Command& command : Commands) {
        CLI::App* commandParser = parser.add_subcommand(command.name);
        commandParser->allow_extras();
        declared.push_back({&command, commandParser, command.define(commandParser)});
    }
    std::vector<std::string> args = Arguments(parser, argc, argv);
    try {
        // The parser takes the arguments last first.
        parser.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::CallForHelp&) {
        std::fputs(parser.help().c_str(), stdout);
        return ExitSuccess;
    } catch (const CLI::ArgumentMismatch& error) {
        return ValueMismatch(parser, args, error);
    } catch (const CLI::ParseError& error) {
        return UsageError(SelectedCommandName(parser), error.what());
    }
    if (version) {
        std::fputs(VersionText, stdout);
        return ExitSuccess;
    }
    std::vector<std::string> unknown = parser.remaining();
    if (!unknown.empty()) {
        return UsageError("", "unknown command " + Quoted(unknown.front()));
    }
    for (const Declared& entry : declared) {
        if (!entry.parser->parsed()) {
            continue;
        }
        std::vector<std::string> surplus = entry.parser->remaining();
        if (!surplus.empty()) {
            const std::string& first = surplus.front();
            return UsageError(entry.command->name,
                              LooksLikeOption(first) || entry.command->surplus == nullptr
                                  ? "unknown option " + Quoted(OptionName(first))
                                  : entry.command->surplus(first));
        }
        return entry.action();
    }
    std::fputs(MainHelp, stderr);
    return ExitUsage;
}
