#include "tools/zovekcfg/set_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/config_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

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
        return CfgExitUsage;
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
    return CfgExitSuccess;
}

CommandAction DefineSet(CLI::App* parser) {
    auto assignments = std::make_shared<std::vector<std::string>>();
    parser->add_option("NAME=VALUE", *assignments);
    return [assignments] { return RunSet(*assignments); };
}

}  // namespace

const Command SetCommand = {
    .name = "set",
    .help = SetHelp,
    .surplus = nullptr,
    .define = DefineSet,
};
