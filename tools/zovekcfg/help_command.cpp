#include "tools/zovekcfg/help_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "tools/zovekcfg/command_table.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* HelpHelp =
    "Usage: zovekcfg help [COMMAND]\n"
    "\n"
    "Show the usage of zovekcfg, or the help of one command (the same as\n"
    "zovekcfg COMMAND --help). The commands: init, show, set, areas, preview,\n"
    "names, changes, demo, drive, select, network, export, areafix, log, undo,\n"
    "help.\n";

int RunHelp(const std::string& command) {
    if (command.empty()) {
        std::fputs(MainHelp, stdout);
        return CfgExitSuccess;
    }
    const Command* named = FindCommand(command);
    if (named == nullptr) {
        return UsageError("help", "no command is named " + Quoted(command));
    }
    std::fputs(named->help, stdout);
    return CfgExitSuccess;
}

CommandAction DefineHelp(CLI::App* parser) {
    auto command = std::make_shared<std::string>();
    parser->add_option("COMMAND", *command);
    return [command] { return RunHelp(*command); };
}

}  // namespace

const Command HelpCommand = {
    .name = "help",
    .help = HelpHelp,
    .surplus =
        [](const std::string& argument) {
            return "takes one COMMAND (" + Quoted(argument) + " is a second)";
        },
    .define = DefineHelp,
};
