#include "tools/zovekcfg/init_command.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tools/zovekcfg/area_like.h"
#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/config_files.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/settings_editor.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* DefaultSystemDirectory = "C:\\TG\\";
constexpr const char* DefaultBaseDirectory = "C:\\TG\\MSGS\\";
constexpr const char* DefaultFormat = FindBaseFormat(BaseFormatJam)->name;

constexpr const char* InitHelp =
    "Usage: zovekcfg init [--system DIR] [--bases DIR] [--format jam|squish|none]\n"
    "                     [--like AREA] [--extensions lower|dos] [--force]\n"
    "\n"
    "Write zovek.dat and default.dat in the current directory, and set the case\n"
    "of new message base files' extensions in zovek.ini beside them.\n"
    "\n"
    "  --system DIR   Telegard's system directory, the one that holds CONFIG.TG\n"
    "                 (default C:\\TG\\)\n"
    "  --bases DIR    the directory of the new areas' message bases\n"
    "                 (default C:\\TG\\MSGS\\)\n"
    "  --format F     jam (default) or squish: create message bases of that format;\n"
    "                 none: create no message base files (the records say JAM)\n"
    "  --like AREA    default.dat takes every field it has from the record of\n"
    "                 MAREAS.DAT (the one --system leads to) that AREA names: a\n"
    "                 record number or a base name; --bases and --format given\n"
    "                 as well go before the record's\n"
    "  --extensions E lower (default): new bases get lower-case extensions\n"
    "                 (NAME.jhr), which native tossers and readers open; dos:\n"
    "                 upper case, as DOS names them (NAME.JHR)\n"
    "  --force        replace files that exist, and an extensions line of\n"
    "                 zovek.ini that says otherwise\n"
    "\n"
    "A DIR is a DOS path (C:\\TG\\, mapped through ZOVEK_DRIVE_C) or a host path\n"
    "(/srv/tg/, tg/), ends with its separator (\\ or /) and has at most 40\n"
    "characters. The other defaults: maxMessages 500, maxDays 0, every setting\n"
    "and flag 0, every text empty; change them with zovekcfg set. zovek.ini is\n"
    "made when there is none; in one that is there, only [bases] extensions is\n"
    "set, and its drives, comments and other lines stay.\n";

// Why zovek.ini says what it says, above the line init writes: the comment
// of the value's word.
using ExtensionsComment = std::span<const char* const>;
ExtensionsComment CommentOf(const char* value) {
    const SettingSection& bases = *FindSettingSection(SettingSections(), SectionBases);
    return FindSettingWord(*FindSettingKey(bases, KeyExtensions), value)->comment;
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
    std::string like;
    std::string extensions = ExtensionsLower;
    bool basesGiven = false;
    bool formatGiven = false;
    bool liking = false;
    bool force = false;
};

// text with the comment's lines above its extensions line, each with that
// line's line end.
std::string WithCommentAbove(const std::string& text, ExtensionsComment comment) {
    HostSettings settings{};
    std::string problem;
    if (!ParseHostSettings(text, &settings, &problem) || settings.extensionsLine == 0) {
        return text;  // not so: the file is checked when it is read back
    }
    std::vector<std::string> lines = SplitLines(text);
    const auto at = lines.begin() + (settings.extensionsLine - 1);
    const std::string end = at->substr(at->find_last_not_of("\r\n") + 1);
    std::vector<std::string> above;
    for (const char* commentLine : comment) {
        above.push_back(commentLine + end);
    }
    lines.insert(at, above.begin(), above.end());
    return JoinLines(lines);
}

// zovek.ini with [bases] extensions set as init was told, and the board's
// code page it gives into *boardPage; false with the problem (and *status)
// when the file cannot be read, cannot be understood, or says otherwise and
// --force was not given.
bool SettingsWithExtensions(bool lower, bool force, std::string* text, CodePage* boardPage,
                            int* status) {
    HostSettings settings{};
    std::string error;
    if (!ReadSettings(text, &settings, &error)) {
        *status = Failure("init", error);
        return false;
    }
    *boardPage = settings.boardCodePage;
    const int line = settings.extensionsLine;
    if (line != 0 && settings.lowerCaseExtensions == lower) {
        return true;
    }
    if (line != 0 && !force) {
        *status = Failure("init", std::string(HostSettingsFileName) + " line " +
                                      std::to_string(line) + " sets " + KeyExtensions + " = " +
                                      (lower ? ExtensionsDos : ExtensionsLower) +
                                      "; add --force to replace it");
        return false;
    }
    const char* value = lower ? ExtensionsLower : ExtensionsDos;
    const ExtensionsComment comment = CommentOf(value);
    if (line == 0) {
        *text =
            WithCommentAbove(WithLineAdded(*text, SectionBases, 0, KeyExtensions, value), comment);
        return true;
    }
    *text = WithLineReplaced(*text, line, KeyExtensions, value);
    // A line init wrote before keeps no comment that gives the other reason.
    const ExtensionsComment other = CommentOf(lower ? ExtensionsDos : ExtensionsLower);
    for (const char* end : {"\n", "\r\n"}) {
        std::string was;
        std::string now;
        for (const char* commentLine : other) {
            was += std::string(commentLine) + end;
        }
        for (const char* commentLine : comment) {
            now += std::string(commentLine) + end;
        }
        const size_t at = text->find(was + KeyExtensions);
        if (at != std::string::npos) {
            text->replace(at, was.size(), now);
        }
    }
    return true;
}

// What init wrote, a line for each file: the fields it chose (zovekcfg show
// lists every one).
std::string WrittenReport(const ConfigImage& image, bool lower) {
    const auto fields = [&image](std::initializer_list<const char*> names) {
        std::string text;
        for (const char* name : names) {
            text += std::string(text.empty() ? "" : ", ") + name + " = " +
                    FieldValueText(image, *FindConfigField(name));
        }
        return text;
    };
    return "Wrote " + std::string(MainConfigFileName) + ": " +
           fields({"systemDirectory", "createBases"}) + "\nWrote " + DefaultsConfigFileName + ": " +
           fields({"baseDirectory", "baseFormat", "maxMessages", "maxDays"}) +
           " (zovekcfg show lists every field)\nWrote " + HostSettingsFileName + ": [" +
           SectionBases + "] " + KeyExtensions + " = " + (lower ? ExtensionsLower : ExtensionsDos) +
           "\n";
}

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
    const bool lower = options.extensions == ExtensionsLower;
    if (!lower && options.extensions != ExtensionsDos) {
        return UsageError("init", "--extensions: " + Quoted(options.extensions) + " is not " +
                                      ExtensionsLower + " or " + ExtensionsDos);
    }
    if (options.liking && options.like.empty()) {
        return UsageError("init", "--like needs an area: a record number or a base name");
    }
    if (!options.force) {
        for (ConfigFileId file : {ConfigMain, ConfigDefaults}) {
            if (PathExists(ConfigFileName(file))) {
                return Failure("init", std::string(ConfigFileName(file)) +
                                           " exists already; add --force to replace it");
            }
        }
    }
    ConfigImage image = NewConfigImage(systemDirectory, baseDirectory, format);
    std::string settingsText;
    int status = CfgExitSuccess;
    if (!SettingsWithExtensions(lower, options.force, &settingsText, &image.codePage, &status)) {
        return status;
    }
    std::string taken;
    if (options.liking) {
        NamedArea area{};
        MainConfig main{};
        std::memcpy(&main, image.main.data(), sizeof main);
        if (!FindNamedArea(options.like, &main, &area, &error)) {
            return Failure("init", error);
        }
        // What the sysop typed goes before the record's.
        std::vector<std::string> typed;
        if (options.basesGiven) {
            typed.emplace_back("baseDirectory");
        }
        if (options.formatGiven) {
            typed.emplace_back("baseFormat");
        }
        taken = TakeAreaIntoDefaults(area, typed, &image, "init");
    }
    StagedFile settings;
    if (!StageFile(HostSettingsFileName, settingsText, &settings, &error)) {
        return Failure("init", error);
    }
    if (!WriteConfigFiles(&image, {ConfigMain, ConfigDefaults}, &error)) {
        DiscardStagedFile(&settings);
        return Failure("init", error);
    }
    if (!CommitStagedFile(&settings, &error)) {
        return Failure("init", error);
    }
    std::fputs(WrittenReport(image, lower).c_str(), stdout);
    std::fputs(taken.c_str(), stdout);
    return CfgExitSuccess;
}

CommandAction DefineInit(CLI::App* parser) {
    auto options = std::make_shared<InitOptions>();
    AddValueOption(parser, "--system", &options->system, "a directory");
    AddValueOption(parser, "--bases", &options->bases, "a directory");
    AddValueOption(parser, "--format", &options->format, FormatChoices().c_str());
    AddValueOption(parser, "--like", &options->like, "an area: a record number or a base name");
    AddValueOption(parser, "--extensions", &options->extensions, "lower or dos");
    AddFlag(parser, "--force", &options->force);
    return [options, parser] {
        options->basesGiven = parser->get_option("--bases")->count() > 0;
        options->formatGiven = parser->get_option("--format")->count() > 0;
        options->liking = parser->get_option("--like")->count() > 0;
        return RunInit(*options);
    };
}

}  // namespace

const Command InitCommand = {
    .name = "init",
    .help = InitHelp,
    .surplus = [](const std::string& argument) { return "unknown argument " + Quoted(argument); },
    .define = DefineInit,
};
