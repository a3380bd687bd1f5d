// zovekcfg: makes and inspects zovek.dat and default.dat, lists the message
// areas of a Telegard installation, and sets up a demo installation. This is
// its command line: every command of the table declared on one parser, the
// arguments parsed, and the command they name run.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/zovekcfg/command_table.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

// The text carries its own newline because main prints it with fputs, which adds none.
constexpr const char* VersionText = "zovekcfg 1.00\n";

// Our own help texts in place of the parser's generated ones.
class HelpTexts : public CLI::FormatterBase {
  public:
    std::string make_help(const CLI::App* parser, std::string /*name*/,
                          CLI::AppFormatMode /*mode*/) const override {
        const Command* command =
            parser->get_parent() == nullptr ? nullptr : FindCommand(parser->get_name());
        return command != nullptr ? command->help : MainHelp;
    }
};

// A lone "-" is not an option, hence the size test; "-x" and "--json" are.
bool LooksLikeOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

// An unknown option as messages name it: without a value given after '=',
// which may be a secret typed in the wrong place (--password=...).
std::string OptionName(const std::string& argument) {
    // Without a '=' find gives npos and substr keeps the whole text. An argument that is no option
    // comes back unchanged, even with a '=' in it.
    return LooksLikeOption(argument) ? argument.substr(0, argument.find('=')) : argument;
}

// The name of the command being parsed, or "" before any.
std::string SelectedCommandName(const CLI::App& parser) {
    // Called without a filter, get_subcommands gives the commands met on the command line, not all
    // those defined. main allows one at most, so the front one is the command.
    std::vector<CLI::App*> selected = parser.get_subcommands();
    return selected.empty() ? std::string() : selected.front()->get_name();
}

// The parser finds a value missing when the command line ends right after an
// option that takes one (it takes the next argument, whatever it looks like),
// and one too many when a flag is given one.
int ValueMismatch(const CLI::App& parser, const std::vector<std::string>& args,
                  const CLI::ParseError& error) {
    std::string name = SelectedCommandName(parser);
    // Before any command the options are looked up in the main parser itself.
    const CLI::App* command = name.empty() ? &parser : parser.get_subcommand(name);
    auto optionOf = [command](const std::string& arg) {
        return LooksLikeOption(arg) ? command->get_option_no_throw(arg.substr(0, arg.find('=')))
                                    : nullptr;
    };
    // Flags are checked first, over all arguments, because a flag with a value can stand anywhere,
    // while a missing value can only be at the end. "preview LIST --json=x" is reported as "--json
    // takes no value".
    for (const std::string& arg : args) {
        const CLI::Option* flag = optionOf(arg);
        if (flag != nullptr && flag->get_expected_max() == 0 &&
            arg.find('=') != std::string::npos) {
            return UsageError(name, flag->get_name() + " takes no value");
        }
    }
    // With no misused flag, the last argument is the one left waiting: "show --area" ends in an
    // option without its value. If it is no known option, the parser's own message is used.
    const CLI::Option* option = args.empty() ? nullptr : optionOf(args.back());
    if (option == nullptr) {
        return UsageError(name, error.what());
    }
    // The option's description completes the sentence, so it has to read well after "needs".
    return UsageError(name, option->get_name() + " needs " + option->get_description());
}

// The arguments after the program's name, with "--name=" of an option that
// takes a value split into "--name" and an empty value, which the parser
// would otherwise look for in the next argument.
std::vector<std::string> Arguments(const CLI::App& parser, int argc, char** argv) {
    // An empty filter gives every defined subcommand. The command in use is not known before the
    // parse, so it is enough that one command has a value-taking option of this name. A flag has
    // an expected maximum of 0 and does not count.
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
        // More than three characters means at least one between "--" and "=". "--system=" becomes
        // "--system" and "", while "--system=DIR" and a flag such as "--force=" are passed on
        // whole.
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
    for (const Command* command : CommandTable()) {
        CLI::App* commandParser = parser.add_subcommand(command->name);
        commandParser->allow_extras();
        declared.push_back({command, commandParser, command->define(commandParser)});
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
