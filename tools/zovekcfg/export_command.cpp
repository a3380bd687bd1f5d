#include "tools/zovekcfg/export_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "host/ascii.h"
#include "journal/journal.h"
#include "msgbase/base_formats.h"
#include "platform/host_settings.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/run_choice.h"
#include "tools/zovekcfg/tag_set.h"
#include "tools/zovekcfg/text_codec.h"
#include "tools/zovekcfg/tosser_lines.h"

const char* const ExportHelp =
    "Usage: zovekcfg export --tosser crashmail|areasbbs|squish|fidoconfig\n"
    "                       [--all | --run N]\n"
    "                       [--aka ZONE:NET/NODE[.POINT]] [--uplink ADDRESS]...\n"
    "                       [--paths host|dos]\n"
    "\n"
    "Print the lines that declare the areas zovek added in its last run to a\n"
    "tosser, ready to append to its configuration file. The areas come from the\n"
    "run journal ZOVEK.LOG in the current directory; each line has the area's\n"
    "tag, the format of its base and the path of the base zovek made, and, where\n"
    "the tosser's file has a place for them, its links, and the description and\n"
    "limits (maxMessages, maxDays; 0 is none) of its record in MAREAS.DAT.\n"
    "\n"
    "  --tosser NAME   crashmail   crashmail.prefs: AREA \"TAG\" AKA JAM \"PATH\",\n"
    "                              EXPORT, DESCRIPTION, KEEPNUM, KEEPDAYS\n"
    "                  areasbbs    AREAS.BBS: !PATH TAG (JAM), $PATH TAG (Squish)\n"
    "                  squish      squish.cfg: EchoArea TAG PATH -$ -$mN -$dN\n"
    "                  fidoconfig  Husky: EchoArea TAG PATH -b Jam|Squish -d \"TEXT\"\n"
    "                              -$m N -p N\n"
    "  --all           every run of the journal that was not taken back\n"
    "  --run N         the N-th run of the journal (1 is the oldest)\n"
    "  --aka ADDRESS   the address the areas are tossed under: needed for\n"
    "                  crashmail; squish and fidoconfig lines get it as -p, -a\n"
    "  --uplink ADDRESS  link every area to this node (repeatable); without it\n"
    "                  the tosser takes mail for the areas from no one\n"
    "  --paths host    the host paths of the bases (the default)\n"
    "  --paths dos     the DOS paths the configuration gives, for a DOS tosser\n"
    "                  beside Telegard under the emulator\n"
    "\n"
    "Areas without a base, and areas the tosser cannot keep (a Squish base for\n"
    "crashmail, a JAM base for squish, a path with a blank where the file cannot\n"
    "quote it, a tag or path longer than the tosser keeps: crashmail keeps 79\n"
    "characters, a DOS path has at most 79), are left out with a note on\n"
    "standard error; so is a description the file cannot hold as it is. Paths\n"
    "are written without . and .. parts. crashmail and fidoconfig open bases by\n"
    "lower-case file names (NAME.jhr, NAME.sqd): a warning says when the bases\n"
    "have upper-case extensions.\n"
    "\n"
    "Exit status: 0 with lines, 1 when there is no journal or nothing to export,\n"
    "2 on bad use.\n";

namespace {

constexpr const char* CommandName = "export";
// The .MSI file beside a base is Telegard's alone; no tosser opens it.
constexpr const char* TelegardOnlyExtension = ".msi";
constexpr const char* PathsHost = "host";
constexpr const char* PathsDos = "dos";
// A DOS path holds at most 79 characters (an 80-byte buffer with its zero
// byte, as DOS's own calls take it), so a DOS tosser cuts a longer one.
constexpr size_t DosPathMost = PathBufferSize - 1;

struct ExportOptions {
    std::string tosser;
    std::string aka;
    std::vector<std::string> uplinks;
    std::string paths = PathsHost;
    RunRequest runs;
};

constexpr RunWords ExportRunWords = {"nothing to export", "--all exports every run that was not",
                                     "--all exports the areas of every run that was not taken "
                                     "back"};

// What MAREAS.DAT's record of an exported area says of it.
struct RecordFacts {
    std::string description;  // code page 437
    uint16_t maxMessages = 0;
    uint16_t maxDays = 0;
};

// What export has printed, as it goes: the lines on standard output, and
// notes on standard error as they arise; the warnings that sum up the lines
// follow them.
struct ExportResult {
    size_t lines = 0;
    TagSet tags;  // of the lines printed
    // Of the exported areas' bases made with upper-case extensions, per
    // format: the first as PATH.EXT, and how many there are.
    std::map<std::string, std::string> upperCaseExample;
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

bool IsDotPart(const std::string& part) {
    return part == "." || part == "..";
}

// A journalled host path is absolute; one that is not (a drive the run could
// not map) is taken from the current directory, where the run started. A
// path with . or .. parts is resolved as the host resolves it (through its
// links, as far as they exist), so the tosser is given the same file.
std::string HostBasePath(const std::string& host) {
    std::error_code error;
    std::filesystem::path path(host);
    if (!path.is_absolute()) {
        const std::filesystem::path here = std::filesystem::current_path(error);
        if (error) {
            return host;
        }
        path = here / path;
    }
    bool dotted = false;
    for (const std::filesystem::path& part : path) {
        dotted = dotted || IsDotPart(part.string());
    }
    if (!dotted) {
        return path.string();
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal().string() : resolved.string();
}

// A DOS path without . and .. parts, its separators as '\'. DOS has no
// links, so the parts fold as they read. False when the path is no DOS
// path (the configuration gave a host path) or climbs above its root (or,
// for a relative one, above where it starts).
bool DosBasePath(const std::string& dos, std::string* normal, std::string* reason) {
    if (dos.empty() || dos[0] == '/') {
        *reason = "the configuration gives its base the host path " + Quoted(dos) +
                  ", which has no DOS form";
        return false;
    }
    std::string head;
    size_t at = 0;
    if (dos.size() >= 2 && dos[1] == ':') {
        head = dos.substr(0, 2);
        at = 2;
    }
    const bool rooted = at < dos.size() && (dos[at] == '\\' || dos[at] == '/');
    std::vector<std::string> parts;
    std::string part;
    auto take = [&]() {
        if (part == "..") {
            if (parts.empty()) {
                return false;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (; at <= dos.size(); ++at) {
        if (at == dos.size() || dos[at] == '\\' || dos[at] == '/') {
            if (!take()) {
                *reason = "its DOS path " + Quoted(dos) + " climbs above its root";
                return false;
            }
        } else {
            part += dos[at];
        }
    }
    *normal = head + (rooted ? "\\" : "");
    for (size_t i = 0; i < parts.size(); ++i) {
        *normal += (i == 0 ? "" : "\\") + parts[i];
    }
    return true;
}

// A length-prefixed field's characters (a length past the field is cut at it).
std::string LengthPrefixedField(const char* field, size_t size) {
    const size_t length = std::min<size_t>(static_cast<unsigned char>(field[0]), size - 1);
    return std::string(field + 1, length);
}

// The records of MAREAS.DAT (at host), found by the sequence number and base
// name an area line gives: the file is read a record at a time, once to learn
// where each sequence number stands and then for each area, so its size does
// not matter.
class AreaRecords {
  public:
    // False with why when the file cannot be read.
    bool Open(const std::string& host, std::string* why) {
        file_.open(host, std::ios::binary);
        if (!file_) {
            *why = host + ": " + std::strerror(errno);
            return false;
        }
        MessageAreaRecord record;
        uint32_t place = 0;
        while (ReadRecord(&record)) {
            // Copied out: the packed field is not aligned for a reference.
            const uint32_t sequence = record.sequenceNumber;
            bySequence_.emplace_back(sequence, place++);
        }
        if (file_.bad()) {
            *why = host + ": read error";
            return false;
        }
        // In file order among equal numbers, so the last record is found first.
        std::sort(bySequence_.begin(), bySequence_.end());
        Lose();
        return true;
    }

    // What the last record with the area's sequence number and base name
    // says; false when there is none (or it cannot be read again).
    bool Find(const JournalArea& area, RecordFacts* facts) {
        const auto [first, last] = std::equal_range(bySequence_.begin(), bySequence_.end(),
                                                    Place{area.sequence, 0}, BySequence);
        const std::string name = TagKey(area.baseName);
        for (auto at = last; at != first;) {
            --at;
            MessageAreaRecord record;
            if (!Seek(at->second) || !ReadRecord(&record)) {
                Lose();
                return false;
            }
            if (TagKey(LengthPrefixedField(record.baseName, sizeof record.baseName)) == name) {
                *facts = {LengthPrefixedField(record.description, sizeof record.description),
                          record.maxMessages, record.maxDays};
                return true;
            }
        }
        return false;
    }

  private:
    using Place = std::pair<uint32_t, uint32_t>;  // sequence number, place in the file
    static bool BySequence(const Place& a, const Place& b) { return a.first < b.first; }

    bool ReadRecord(MessageAreaRecord* record) {
        if (!file_.read(reinterpret_cast<char*>(record), sizeof *record)) {
            return false;
        }
        ++next_;
        return true;
    }
    // The stream's state cleared and its place forgotten: the next read seeks.
    void Lose() {
        file_.clear();
        known_ = false;
    }
    // Records are mostly looked up in file order: the file reads on without
    // a seek where it can.
    bool Seek(uint32_t place) {
        if (!known_ || place != next_) {
            file_.seekg(static_cast<std::streamoff>(place) *
                        static_cast<std::streamoff>(sizeof(MessageAreaRecord)));
            next_ = place;
            known_ = true;
        }
        return static_cast<bool>(file_);
    }

    std::ifstream file_;
    std::vector<Place> bySequence_;
    uint32_t next_ = 0;  // the place of the record the file reads next
    bool known_ = false;
};

void Note(const std::string& text) {
    std::fprintf(stderr, "zovekcfg: %s: note: %s\n", CommandName, Utf8ForTerminal(text).c_str());
}

void ExportArea(const Tosser& tosser, const ExportOptions& options, const JournalArea& area,
                const RecordFacts* facts, ExportResult* result) {
    const std::string tag = Quoted(area.tag);
    if (FindBaseFormat(area.format) == nullptr) {
        Note(tag + " left out: the run made no message base for it");
        return;
    }
    if (result->tags.Contains(area.tag)) {
        Note(tag + " left out: a line above declares its tag already");
        return;
    }
    const bool dos = options.paths == PathsDos;
    TosserArea declared = {area.tag, area.format, std::string(), std::string(), 0, 0};
    std::string reason;
    if (dos) {
        if (!DosBasePath(area.basePath, &declared.basePath, &reason)) {
            Note(tag + " left out: " + reason);
            return;
        }
        if (declared.basePath.size() > DosPathMost) {
            Note(tag + " left out: its DOS path has " + std::to_string(declared.basePath.size()) +
                 " characters, and a DOS path holds " + std::to_string(DosPathMost));
            return;
        }
    } else {
        declared.basePath = HostBasePath(area.baseHost);
    }
    if (facts != nullptr) {
        // A tosser on the host reads UTF-8; one under the emulator reads the
        // code page 437 bytes Telegard keeps.
        declared.description = dos ? facts->description : Cp437ToUtf8Text(facts->description);
        declared.maxMessages = facts->maxMessages;
        declared.maxDays = facts->maxDays;
    }
    const TosserSetting setting = {options.aka, options.uplinks};
    TosserLines lines;
    if (!DeclareArea(tosser, declared, setting, &lines, &reason)) {
        Note(tag + " left out: " + reason);
        return;
    }
    if (!lines.leftOut.empty()) {
        Note(tag + ": description left out: " + lines.leftOut);
    }
    std::fwrite(lines.text.data(), 1, lines.text.size(), stdout);
    ++result->lines;
    result->tags.Insert(area.tag);
    const std::string upper = UpperCaseExtension(area);
    if (!upper.empty() && !dos) {
        if (result->upperCaseExample.count(area.format) == 0) {
            result->upperCaseExample[area.format] = declared.basePath + upper;
        }
        ++result->upperCaseBases;
    }
}

// The areas of runs[index], read from the journal one by one, with what
// their records say where MAREAS.DAT, as the run line names it, can be read.
bool ExportRun(const Tosser& tosser, const ExportOptions& options,
               const std::vector<JournalRun>& runs, size_t index, ExportResult* result,
               std::string* error) {
    const JournalRun& run = runs[index];
    AreaRecords records;
    bool read = false;
    if (tosser.describes && !run.areasHost.empty() && run.areaCount != 0) {
        std::string why;
        read = records.Open(run.areasHost, &why);
        if (!read) {
            Note("the areas of the run started " + run.started +
                 " are exported without descriptions and limits: " + why);
        }
    }
    return ForEachAreaLeft(
        runs, index,
        [&](const JournalArea& area, std::string*) {
            RecordFacts facts;
            const bool found = read && records.Find(area, &facts);
            if (read && !found && FindBaseFormat(area.format) != nullptr) {
                Note(Quoted(area.tag) + " is exported without description and " +
                     "limits: " + run.areasHost + " has no record with its sequence number " +
                     std::to_string(area.sequence) + " and base name " + area.baseName);
            }
            ExportArea(tosser, options, area, found ? &facts : nullptr, result);
            return true;
        },
        error);
}

void Warning(const std::string& text) {
    std::fprintf(stderr, "zovekcfg: %s: warning: %s\n", CommandName, Utf8ForTerminal(text).c_str());
}

// How to give a format's files the lower-case names the tosser opens.
std::string LowerCaseLinks(const std::string& format) {
    const BaseFormatInfo* info = FindBaseFormat(format);
    if (info == nullptr || info->code == BaseFormatJam) {
        return "ln NAME.JHR NAME.jhr, and so on";
    }
    std::string links;
    for (size_t i = 0; i < info->fileCount; ++i) {
        if (info->files[i].role == BaseFileRole::Msi) {
            continue;  // Telegard's alone
        }
        const std::string extension = info->files[i].extension;
        links += std::string(links.empty() ? "ln " : ", ln ") + "NAME" + extension + " NAME" +
                 AsciiLowerCopy(extension);
    }
    return links;
}

void WarnOfUpperCase(const Tosser& tosser, const ExportResult& result) {
    if (!tosser.lowerCaseExtensions || result.upperCaseBases == 0) {
        return;
    }
    std::string examples;
    std::string links;
    for (const auto& [format, example] : result.upperCaseExample) {
        examples += (examples.empty() ? "" : ", ") + example;
        links += (links.empty() ? "" : "; ") + LowerCaseLinks(format);
    }
    Warning(std::string(tosser.name) + " opens a base's files by lower-case names only, and " +
            std::to_string(result.upperCaseBases) + " of these bases " +
            (result.upperCaseBases == 1 ? "has" : "have") + " upper-case extensions (" + examples +
            "): " + tosser.name +
            " would make a new base of its own beside each; give their files lower-case hard "
            "links (" +
            links + ").");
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

int CheckOptions(const ExportOptions& options, const Tosser* tosser) {
    if (const std::string problem = RunRequestProblem(options.runs); !problem.empty()) {
        return UsageError(CommandName, problem);
    }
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
    for (const std::string& uplink : options.uplinks) {
        if (!IsFidoAddress(uplink)) {
            return UsageError(CommandName, "--uplink: " + Quoted(uplink) +
                                               " is not an address ZONE:NET/NODE[.POINT]");
        }
    }
    if (options.paths != PathsHost && options.paths != PathsDos) {
        return UsageError(CommandName, "--paths: " + Quoted(options.paths) + " is not host or dos");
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
    return CfgExitSuccess;
}

int RunExport(const ExportOptions& options) {
    const Tosser* tosser = FindTosser(options.tosser);
    if (const int status = CheckOptions(options, tosser); status != CfgExitSuccess) {
        return status;
    }
    // First the runs, their areas only counted; then the areas of the runs
    // exported, each printed as its line is read.
    JournalReading reading;
    std::string error;
    if (!ReadJournalRunsHere(&reading, &error)) {
        return Failure(CommandName, error);
    }
    const std::vector<JournalRun>& runs = reading.runs;
    for (const JournalSkip& skip : reading.skipped) {
        Note(JournalSkipText(skip));
    }
    std::vector<size_t> chosen;
    if (!ChooseRuns(runs, options.runs, ExportRunWords, &chosen, &error)) {
        return Failure(CommandName, error);
    }
    ExportResult result;
    for (const size_t i : chosen) {
        if (!ExportRun(*tosser, options, runs, i, &result, &error)) {
            return Failure(CommandName, error);
        }
    }
    if (result.lines == 0) {
        return Failure(CommandName, std::string("nothing to export for ") + tosser->name +
                                        ": every area was left out");
    }
    if (options.uplinks.empty()) {
        Note(std::string("no --uplink: these areas are linked to no node, so ") + tosser->name +
             " takes mail for them from no one (--uplink ADDRESS links them to your uplink, " +
             "which needs " + tosser->uplinkNeeds + ")");
    }
    if (options.paths == PathsHost) {
        WarnOfUpperCase(*tosser, result);
        WarnOfExtensionSetting(*tosser);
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
    parser->add_option("--uplink", options->uplinks, "an address ZONE:NET/NODE[.POINT]")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->expected(1);
    AddValueOption(parser, "--paths", &options->paths, "host or dos");
    AddValueOption(parser, "--run", &options->runs.number, "a run number");
    AddFlag(parser, "--all", &options->runs.all);
    return [options] { return RunExport(*options); };
}

std::string ExportSurplus(const std::string& argument) {
    return "takes no arguments (" + Quoted(argument) + ")";
}
