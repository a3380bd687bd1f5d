// zovekcfg: makes and inspects zovek.dat and default.dat, lists the message
// areas of a Telegard installation, and sets up a demo installation.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/zovekcfg/areafix_command.h"
#include "tools/zovekcfg/areas_command.h"
#include "tools/zovekcfg/command.h"
#include "tools/zovekcfg/demo_command.h"
#include "tools/zovekcfg/drive_command.h"
#include "tools/zovekcfg/export_command.h"
#include "tools/zovekcfg/help_command.h"
#include "tools/zovekcfg/init_command.h"
#include "tools/zovekcfg/log_command.h"
#include "tools/zovekcfg/names_command.h"
#include "tools/zovekcfg/preview_command.h"
#include "tools/zovekcfg/select_command.h"
#include "tools/zovekcfg/set_command.h"
#include "tools/zovekcfg/show_command.h"
#include "tools/zovekcfg/text_codec.h"
#include "tools/zovekcfg/undo_command.h"

namespace {

constexpr const char* VersionText = "zovekcfg 1.00\n";

}  // namespace

const char* const MainHelp =
    "Usage: zovekcfg COMMAND [ARGUMENTS]\n"
    "\n"
    "Make and inspect zovek's configuration files, zovek.dat and default.dat in\n"
    "the current directory, list the message areas of a Telegard system, see what\n"
    "a run would do, declare its areas to a tosser and take a run back.\n"
    "\n"
    "Commands:\n"
    "  init [--system DIR] [--bases DIR] [--format jam|squish|none] [--like AREA]\n"
    "       [--extensions lower|dos] [--force]\n"
    "                        write zovek.dat and default.dat with sensible defaults,\n"
    "                        and the extensions of new bases in zovek.ini\n"
    "  show [--area AREA]    print every field of both files, one per line, or of\n"
    "                        an area under default.dat's names\n"
    "  set [--like AREA] NAME=VALUE...\n"
    "                        change fields, each value checked against its field;\n"
    "                        --like takes default.dat's fields from an area\n"
    "  areas [PATH] [--json] list the records of a MAREAS.DAT\n"
    "  preview ECHOLIST      what zovek ECHOLIST would add and skip; writes nothing\n"
    "  names ECHOLIST        free base names for echoes whose names others hold\n"
    "  demo DIR [--force]    create a self-contained demo installation in DIR\n"
    "  drive [X: DIR]        list, set or --remove DOS drives' host directories\n"
    "  select [only|except PATTERN...]\n"
    "                        list, add or --remove the patterns of the echoes to add\n"
    "  export --tosser NAME  the lines that declare the last run's areas to a tosser\n"
    "  areafix --uplink ADDRESS --from ADDRESS (--packet DIR | --text)\n"
    "                        the AreaFix request for the echoes of the last run\n"
    "  log [--run N | --all] [--skipped]\n"
    "                        what the last run did, and why it skipped each echo\n"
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

const Command Commands[] = {
    InitCommand,
    ShowCommand,
    SetCommand,
    AreasCommand,
    PreviewCommand,
    NamesCommand,
    DemoCommand,
    {.name = "drive", .help = DriveHelp, .surplus = DriveSurplus, .define = DefineDrive},
    SelectCommand,
    {.name = "export", .help = ExportHelp, .surplus = ExportSurplus, .define = DefineExport},
    AreafixCommand,
    LogCommand,
    {.name = "undo", .help = UndoHelp, .surplus = UndoSurplus, .define = DefineUndo},
    HelpCommand,
};

const char* FindCommandHelp(const std::string& name) {
    for (const Command& command : Commands) {
        if (name == command.name) {
            return command.help;
        }
    }
    return nullptr;
}

namespace {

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
        return CfgExitUsage;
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
        return CfgExitSuccess;
    } catch (const CLI::ArgumentMismatch& error) {
        return ValueMismatch(parser, args, error);
    } catch (const CLI::ParseError& error) {
        return UsageError(SelectedCommandName(parser), error.what());
    }
    if (version) {
        std::fputs(VersionText, stdout);
        return CfgExitSuccess;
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
    return CfgExitUsage;
}
