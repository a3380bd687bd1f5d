#include "tools/zovekcfg/init_command.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/config_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* DefaultSystemDirectory = "C:\\TG\\";
constexpr const char* DefaultBaseDirectory = "C:\\TG\\MSGS\\";
constexpr const char* DefaultFormat = FindBaseFormat(BaseFormatJam)->name;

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
    return CfgExitSuccess;
}

CommandAction DefineInit(CLI::App* parser) {
    auto options = std::make_shared<InitOptions>();
    AddValueOption(parser, "--system", &options->system, "a directory");
    AddValueOption(parser, "--bases", &options->bases, "a directory");
    AddValueOption(parser, "--format", &options->format, FormatChoices().c_str());
    AddFlag(parser, "--force", &options->force);
    return [options] { return RunInit(*options); };
}

}  // namespace

const Command InitCommand = {
    .name = "init",
    .help = InitHelp,
    .surplus = [](const std::string& argument) { return "unknown argument " + Quoted(argument); },
    .define = DefineInit,
};
