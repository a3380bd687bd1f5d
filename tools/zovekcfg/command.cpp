#include "tools/zovekcfg/command.h"

#include <cstdio>

#include "tools/zovekcfg/text_codec.h"

std::string NoArgumentsSurplus(const std::string& argument) {
    return "takes no arguments (" + Quoted(argument) + ")";
}

std::string OneEcholistSurplus(const std::string& argument) {
    return "takes one ECHOLIST (" + Quoted(argument) + " is a second)";
}

void AddValueOption(CLI::App* parser, const char* name, std::string* value, const char* needs) {
    parser->add_option(name, *value, needs)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void AddRepeatedOption(CLI::App* parser, const char* name, std::vector<std::string>* values,
                       const char* needs) {
    parser->add_option(name, *values, needs)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->expected(1);
}

void AddFlag(CLI::App* parser, const char* name, bool* value) {
    parser->add_flag(name, *value)->disable_flag_override();
}

int UsageError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "zovekcfg: %s%s%s\n", command.c_str(), command.empty() ? "" : ": ",
                 Utf8ForTerminal(message).c_str());
    std::fprintf(stderr, "Try 'zovekcfg help%s%s'.\n", command.empty() ? "" : " ", command.c_str());
    return CfgExitUsage;
}

int Failure(const char* command, const std::string& message) {
    std::fprintf(stderr, "zovekcfg: %s: %s\n", command, Utf8ForTerminal(message).c_str());
    return CfgExitFailure;
}
