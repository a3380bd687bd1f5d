// What every zovekcfg command is made of: its exit codes, its entry in the
// command table (command_table.h), the way it declares its options, and the
// way it reports.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

// zovekcfg's exit codes; zovek's own (run/run.h) differ, hence the prefix.
inline constexpr int CfgExitSuccess = 0;
inline constexpr int CfgExitFailure = 1;
inline constexpr int CfgExitUsage = 2;

// A command's options and arguments are declared on its parser; what the
// declaration gives back runs the command once the whole command line is
// parsed into them.
using CommandAction = std::function<int()>;

// Each command is one such object, const Command FooCommand in its own file,
// and one entry of the table.
struct Command {
    const char* name;
    const char* help;  // shown for help NAME, NAME --help and NAME -h
    // The message for an argument that is not an option and that the command
    // has no place for.
    std::string (*surplus)(const std::string& argument);
    CommandAction (*define)(CLI::App* parser);
};

// The surplus message of a command that takes no arguments.
std::string NoArgumentsSurplus(const std::string& argument);

// The surplus message of a command that takes one ECHOLIST.
std::string OneEcholistSurplus(const std::string& argument);

// An option that takes a value. needs is what a command line ending right
// after the option is told ("--system needs a directory"); the parser keeps
// it as the option's description, which no help text of ours shows.
void AddValueOption(CLI::App* parser, const char* name, std::string* value, const char* needs);

// An option given once for each value it takes (--uplink A --uplink B),
// every value kept in order.
void AddRepeatedOption(CLI::App* parser, const char* name, std::vector<std::string>* values,
                       const char* needs);

// A flag: --name alone (--name=VALUE is refused).
void AddFlag(CLI::App* parser, const char* name, bool* value);

// Bad use of command ("" before any): the message and where to find help on
// standard error; gives CfgExitUsage. Messages name paths read from files
// (CONFIG.TG's data directory, zovek.dat's system directory): their control
// bytes are shown as \xNN, never sent.
int UsageError(const std::string& command, const std::string& message);

// An operation of command failed: the message on standard error; gives
// CfgExitFailure.
int Failure(const char* command, const std::string& message);
