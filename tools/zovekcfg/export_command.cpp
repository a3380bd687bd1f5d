#include "tools/zovekcfg/export_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "journal/journal.h"
#include "msgbase/base_formats.h"
#include "platform/host_settings.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"
#include "tools/zovekcfg/tosser_lines.h"

const char* const ExportHelp =
    "Usage: zovekcfg export --tosser crashmail|areasbbs|squish|fidoconfig [--all]\n"
    "                       [--aka ZONE:NET/NODE[.POINT]]\n"
    "\n"
    "Print the lines that declare the areas zovek added in its last run to a\n"
    "tosser, ready to append to its configuration file. The areas come from the\n"
    "run journal ZOVEK.LOG in the current directory; each line has the area's\n"
    "tag, the format of its base and the host path of the base zovek made.\n"
    "\n"
    "  --tosser NAME   crashmail   crashmail.prefs: AREA \"TAG\" AKA JAM \"PATH\"\n"
    "                  areasbbs    AREAS.BBS: !PATH TAG (JAM), $PATH TAG (Squish)\n"
    "                  squish      squish.cfg: EchoArea TAG PATH -$\n"
    "                  fidoconfig  Husky: EchoArea TAG PATH -b Jam|Squish\n"
    "  --all           every run of the journal that was not taken back\n"
    "  --aka ADDRESS   the address the areas are tossed under: needed for\n"
    "                  crashmail; squish and fidoconfig lines get it as -p, -a\n"
    "\n"
    "Areas without a base, and areas the tosser cannot keep (a Squish base for\n"
    "crashmail, a JAM base for squish, a path with a blank where the file cannot\n"
    "quote it), are left out with a note on standard error. crashmail and\n"
    "fidoconfig open bases by lower-case file names (NAME.jhr): a warning says\n"
    "when the bases have upper-case extensions.\n"
    "\n"
    "Exit status: 0 with lines, 1 when there is no journal or nothing to export,\n"
    "2 on bad use.\n";

namespace {

constexpr const char* CommandName = "export";
// The .MSI file beside a base is Telegard's alone; no tosser opens it.
constexpr const char* TelegardOnlyExtension = ".msi";

struct ExportOptions {
    std::string tosser;
    std::string aka;
    bool all = false;
};

// What export prints: the lines for standard output, and notes and warnings
// for standard error, in the order they arose.
struct ExportResult {
    std::vector<std::string> lines;
    std::vector<std::string> notes;
    size_t areasSeen = 0;
    // The first base of the exported areas made with upper-case extensions,
    // as PATH.EXT, and how many there are.
    std::string upperCaseExample;
    size_t upperCaseBases = 0;
};

// Tags are told apart as DOS tells names apart, without regard to case.
std::string TagKey(const std::string& tag) {
    return AsciiUpperCopy(tag);
}

// The base's files the tosser opens whose extension is not all lower case
// (its first, or "" when there is none).
std::string UpperCaseExtension(const JournalArea& area) {
    for (const BaseFileMade& file : area.files) {
        const std::string lower = AsciiLowerCopy(file.extension);
        if (lower != TelegardOnlyExtension && lower != file.extension) {
            return file.extension;
        }
    }
    return std::string();
}

// A journalled host path is absolute; one that is not (a drive the run could
// not map) is taken from the current directory, where the run started.
std::string AbsoluteBasePath(const std::string& host) {
    if (!host.empty() && host[0] == '/') {
        return host;
    }
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return error ? host : (here / host).string();
}

void ExportArea(const Tosser& tosser, const std::string& aka, const JournalArea& area,
                std::set<std::string>* tags, ExportResult* result) {
    ++result->areasSeen;
    const std::string tag = Quoted(area.tag);
    if (FindBaseFormat(area.format) == nullptr) {
        result->notes.push_back(tag + " left out: the run made no message base for it");
        return;
    }
    const std::string key = TagKey(area.tag);
    if (tags->count(key) != 0) {
        result->notes.push_back(tag + " left out: a line above declares its tag already");
        return;
    }
    const TosserArea declared = {area.tag, area.format, AbsoluteBasePath(area.baseHost)};
    std::string line;
    std::string reason;
    if (!tosser.line(declared, aka, &line, &reason)) {
        result->notes.push_back(tag + " left out: " + reason);
        return;
    }
    result->lines.push_back(line);
    tags->insert(key);
    const std::string upper = UpperCaseExtension(area);
    if (!upper.empty()) {
        if (result->upperCaseBases == 0) {
            result->upperCaseExample = declared.basePath + upper;
        }
        ++result->upperCaseBases;
    }
}

void Note(const std::string& text) {
    std::fprintf(stderr, "zovekcfg: %s: note: %s\n", CommandName, Utf8ForTerminal(text).c_str());
}

bool ReadJournal(std::vector<JournalRun>* runs, std::string* error) {
    std::string path;
    if (!ResolveHostPath(JournalFileName, &path, error)) {
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        *error = std::string("no run journal ") + JournalFileName +
                 " in the current directory (zovek writes it beside zovek.dat when it runs)";
        return false;
    }
    std::string text;
    if (!ReadHostFile(path, &text, error)) {
        return false;
    }
    std::vector<JournalSkip> skipped;
    if (!ParseJournal(text, runs, error, &skipped)) {
        *error = path + ": " + *error;
        return false;
    }
    for (const JournalSkip& skip : skipped) {
        Note(JournalSkipText(skip));
    }
    return true;
}

void Warning(const std::string& text) {
    std::fprintf(stderr, "zovekcfg: %s: warning: %s\n", CommandName, Utf8ForTerminal(text).c_str());
}

void WarnOfUpperCase(const Tosser& tosser, const ExportResult& result) {
    if (!tosser.lowerCaseExtensions || result.upperCaseBases == 0) {
        return;
    }
    Warning(std::string(tosser.name) + " opens a base's files by lower-case names only, and " +
            std::to_string(result.upperCaseBases) + " of these bases " +
            (result.upperCaseBases == 1 ? "has" : "have") + " upper-case extensions (" +
            result.upperCaseExample + "): " + tosser.name +
            " would make a new base of its own beside each; give their files lower-case hard "
            "links (ln NAME.JHR NAME.jhr, and so on).");
}

// The tossers that open lower-case names only need zovek.ini's [bases]
// extensions = lower for the bases of the next runs.
void WarnOfExtensionSetting(const Tosser& tosser) {
    if (!tosser.lowerCaseExtensions) {
        return;
    }
    std::string text;
    bool present = false;
    std::string problem;
    HostSettings settings{};
    if (!ReadHostSettingsFile(&text, &present, &problem) ||
        (present && !ParseHostSettings(text, &settings, &problem))) {
        Warning(problem + ": the case of new bases' extensions is not known");
        return;
    }
    if (settings.lowerCaseExtensions) {
        return;
    }
    const std::string why = !present ? std::string("there is no ") + HostSettingsFileName
                            : settings.extensionsLine == 0
                                ? std::string(HostSettingsFileName) + " does not set it"
                                : std::string(HostSettingsFileName) + " line " +
                                      std::to_string(settings.extensionsLine) +
                                      " sets extensions = dos";
    Warning(std::string(tosser.name) + " opens a base's files by lower-case names only, and " +
            "the bases of the next runs get upper-case extensions (" + why + "); set [bases] " +
            "extensions = lower in " + HostSettingsFileName + ".");
}

int RunExport(const ExportOptions& options) {
    const Tosser* tosser = FindTosser(options.tosser);
    if (options.tosser.empty()) {
        return UsageError(CommandName, "needs --tosser " + TosserNames());
    }
    if (tosser == nullptr) {
        return UsageError(
            CommandName, "--tosser: " + Quoted(options.tosser) + " is not one of " + TosserNames());
    }
    if (!options.aka.empty() && !IsFidoAddress(options.aka)) {
        return UsageError(CommandName, "--aka: " + Quoted(options.aka) +
                                           " is not an address ZONE:NET/NODE[.POINT]");
    }
    if (options.aka.empty() && tosser->address == TosserAddressRequired) {
        return UsageError(CommandName,
                          std::string(tosser->name) +
                              " needs --aka ZONE:NET/NODE[.POINT], the address of ours "
                              "the areas are tossed under");
    }
    if (!options.aka.empty() && tosser->address == TosserAddressNone) {
        return UsageError(CommandName,
                          std::string(tosser->file) + " lines have no address; leave out --aka");
    }
    std::vector<JournalRun> runs;
    std::string error;
    if (!ReadJournal(&runs, &error)) {
        return Failure(CommandName, error);
    }
    if (runs.empty()) {
        return Failure(CommandName,
                       std::string("nothing to export: ") + JournalFileName + " holds no run");
    }
    if (!options.all && runs.back().undone) {
        return Failure(CommandName, "nothing to export: the last run (started " +
                                        runs.back().started +
                                        ") was taken back (--all exports every run that was not)");
    }
    ExportResult result;
    std::set<std::string> tags;
    for (size_t i = options.all ? 0 : runs.size() - 1; i < runs.size(); ++i) {
        if (runs[i].undone) {
            continue;
        }
        for (const JournalArea& area : runs[i].areas) {
            ExportArea(*tosser, options.aka, area, &tags, &result);
        }
    }
    for (const std::string& note : result.notes) {
        Note(note);
    }
    if (result.lines.empty()) {
        return Failure(CommandName, result.areasSeen == 0
                                        ? std::string("nothing to export: ") +
                                              (options.all ? "no run" : "the last run") +
                                              " added an area"
                                        : std::string("nothing to export for ") + tosser->name +
                                              ": every area was left out");
    }
    WarnOfUpperCase(*tosser, result);
    WarnOfExtensionSetting(*tosser);
    for (const std::string& line : result.lines) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    // The lines are often appended to a configuration file: a short write
    // must not pass for a whole one.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return Failure(CommandName, std::string("cannot write the lines to standard output: ") +
                                        std::strerror(errno));
    }
    return CfgExitSuccess;
}

}  // namespace

CommandAction DefineExport(CLI::App* parser) {
    auto options = std::make_shared<ExportOptions>();
    AddValueOption(parser, "--tosser", &options->tosser, "a tosser's name");
    AddValueOption(parser, "--aka", &options->aka, "an address ZONE:NET/NODE[.POINT]");
    AddFlag(parser, "--all", &options->all);
    return [options] { return RunExport(*options); };
}

std::string ExportSurplus(const std::string& argument) {
    return "takes no arguments (" + Quoted(argument) + ")";
}
