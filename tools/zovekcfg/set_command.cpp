#include "tools/zovekcfg/set_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "tools/zovekcfg/area_like.h"
#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/config_files.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/network_choice.h"
#include "tools/zovekcfg/settings_editor.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* SetHelp =
    "Usage: zovekcfg set NAME=VALUE...\n"
    "       zovekcfg set --like AREA [NAME=VALUE...]\n"
    "       zovekcfg set --network NAME [--like AREA] [NAME=VALUE...]\n"
    "\n"
    "Change fields of zovek.dat and default.dat. Every value is checked first;\n"
    "when any is wrong, each problem is named and nothing is written.\n"
    "\n"
    "  --like AREA   default.dat takes every field it has from the record of\n"
    "                MAREAS.DAT that AREA names: a record number (as zovekcfg\n"
    "                areas lists them) or a base name. The next run's areas are\n"
    "                then like that area; what default.dat cannot carry is named.\n"
    "                NAME=VALUE given too is set after it.\n"
    "  --network NAME  default.dat's fields are those of zovek.ini's network\n"
    "                NAME: its defaults file (defaults = FILE), the values and\n"
    "                the message base directory of that network's areas. A\n"
    "                network without one gets NAME.dat (name in lower case),\n"
    "                made from default.dat, and its defaults line.\n"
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
    "Texts are typed in UTF-8 and stored in the board's code page (zovek.ini's\n"
    "[board] codepage, or the network's for --network; 437 when none), the\n"
    "directories in code page 437; a character the code page lacks, or a\n"
    "control character, is refused.\n";

struct SetOptions {
    std::vector<std::string> assignments;
    std::string like;
    bool liking = false;
    NetworkRequest network;
};

// The defaults file of the network requested, in zovek.ini's text and
// settings, into image with the network's code page, and (when the section
// names none yet) the zovek.ini text with its defaults line into *withLine.
// Exit status.
int NetworkDefaults(const NetworkRequest& request, const std::string& text,
                    const HostSettings& settings, ConfigImage* image, std::string* withLine) {
    if (request.name.empty()) {
        return UsageError("set", "--network needs a network's name");
    }
    const NetworkSettings* network = FindNetwork(settings, request.name);
    if (network == nullptr) {
        return UsageError("set", NoSuchNetwork(settings, request.name));
    }
    image->codePage = CodePageOfNetwork(settings, network->name);
    std::string* file = &image->defaultsFile;
    if (!network->defaults.value.empty()) {
        *file = network->defaults.value;
        return CfgExitSuccess;
    }
    *file = AsciiLowerCopy(network->name) + ".dat";
    *withLine = WithLineAdded(text, std::string(SectionNetwork) + " " + network->name,
                              network->line, KeyDefaults, *file);
    return CfgExitSuccess;
}

struct Assignment {
    const ConfigField* field;
    std::string value;
};

std::string FieldBytes(const ConfigImage& image, const ConfigField& field) {
    const std::string& bytes = field.file == ConfigMain ? image.main : image.defaults;
    return bytes.substr(field.offset, field.size);
}

// What taking the area replaced of default.dat's own: each field it changed
// that held a value init does not write (the directory and the format are
// init's choice, and so the sysop's, whatever they hold) and that no
// NAME=VALUE of the command sets again. For standard output, after the rest.
std::string ReplacedFields(const ConfigImage& before, const ConfigImage& after,
                           const std::vector<Assignment>& assignments) {
    const ConfigImage fresh = NewConfigImage("", "", BaseFormatJam);
    std::string report;
    for (const ConfigField* field : AreaCarriedFields()) {
        const std::string was = FieldBytes(before, *field);
        const bool given = field->kind == FieldDirectory || field->kind == FieldFormat ||
                           was != FieldBytes(fresh, *field);
        bool setAgain = false;
        for (const Assignment& assignment : assignments) {
            setAgain = setAgain || assignment.field == field;
        }
        if (given && !setAgain && was != FieldBytes(after, *field)) {
            report += "  " + std::string(field->name) + " was " + FieldValueText(before, *field) +
                      ", now " + FieldValueText(after, *field) + "\n";
        }
    }
    return report.empty() ? report
                          : "--like replaced what default.dat had (give NAME=VALUE beside "
                            "--like to keep a value):\n" +
                                report;
}

int RunSet(const SetOptions& options) {
    const std::vector<std::string>& args = options.assignments;
    if (options.liking && options.like.empty()) {
        return UsageError("set", "--like needs an area: a record number or a base name");
    }
    if (args.empty() && !options.liking) {
        if (options.network.given) {
            return UsageError("set", "--network needs --like AREA or NAME=VALUE");
        }
        return UsageError("set", "needs at least one NAME=VALUE");
    }
    // default.dat's texts are in the board's code page; a network's
    // defaults file's, in the network's.
    std::string settingsText;
    HostSettings settings{};
    std::string error;
    if (!ReadSettings(&settingsText, &settings, &error)) {
        return Failure("set", error);
    }
    ConfigImage image;
    image.codePage = settings.boardCodePage;
    std::string withDefaultsLine;  // zovek.ini, when the network's defaults line is new
    if (options.network.given) {
        if (const int status =
                NetworkDefaults(options.network, settingsText, settings, &image, &withDefaultsLine);
            status != CfgExitSuccess) {
            return status;
        }
    }
    std::vector<Assignment> assignments;
    std::vector<std::string> problems;
    ConfigImage scratch = NewConfigImage("", "", BaseFormatNone);
    scratch.codePage = image.codePage;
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
    NamedArea area{};
    if (options.liking && !FindNamedArea(options.like, nullptr, &area, &error)) {
        return Failure("set", error);
    }
    std::vector<ConfigFileId> files;
    for (ConfigFileId file : {ConfigMain, ConfigDefaults}) {
        if (options.liking && file == ConfigDefaults) {
            files.push_back(file);
            continue;
        }
        for (const Assignment& assignment : assignments) {
            if (assignment.field->file == file) {
                files.push_back(file);
                break;
            }
        }
    }
    for (ConfigFileId file : files) {
        // A network's defaults file that is not there yet starts as default.dat.
        ConfigImage from;
        const bool fresh = file == ConfigDefaults && !PathExists(image.defaultsFile);
        if (!LoadConfigFile(file, fresh ? &from : &image, &error)) {
            return Failure("set", error);
        }
        if (fresh) {
            image.defaults = from.defaults;
        }
    }
    const ConfigImage before = image;
    std::string taken = options.liking ? TakeAreaIntoDefaults(area, {}, &image, "set") : "";
    if (options.liking) {
        taken += ReplacedFields(before, image, assignments);
    }
    for (const Assignment& assignment : assignments) {
        SetFieldValue(&image, *assignment.field, assignment.value, &error);
    }
    if (!WriteConfigFiles(&image, files, &error) ||
        (!withDefaultsLine.empty() && !WriteSettings(withDefaultsLine, &error))) {
        return Failure("set", error);
    }
    std::fputs(taken.c_str(), stdout);
    return CfgExitSuccess;
}

CommandAction DefineSet(CLI::App* parser) {
    auto options = std::make_shared<SetOptions>();
    parser->add_option("NAME=VALUE", options->assignments);
    AddValueOption(parser, "--like", &options->like, "an area: a record number or a base name");
    AddNetworkOption(parser, &options->network);
    return [options, parser] {
        options->liking = parser->get_option("--like")->count() > 0;
        return RunSet(*options);
    };
}

}  // namespace

const Command SetCommand = {
    .name = "set",
    .help = SetHelp,
    .surplus = nullptr,
    .define = DefineSet,
};
