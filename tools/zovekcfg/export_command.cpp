#include "tools/zovekcfg/export_command.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "areas/area_reader.h"
#include "areas/area_records.h"
#include "areas/path_chain.h"
#include "echoes/echolist_text.h"
#include "host/ascii.h"
#include "host/host_io.h"
#include "journal/journal.h"
#include "msgbase/base_formats.h"
#include "platform/dos_path.h"
#include "settings/settings.h"
#include "tools/zovekcfg/area_listing.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/list_changes.h"
#include "tools/zovekcfg/network_choice.h"
#include "tools/zovekcfg/run_choice.h"
#include "tools/zovekcfg/tag_set.h"
#include "tools/zovekcfg/text_codec.h"
#include "tools/zovekcfg/tosser_lines.h"

constexpr const char* ExportHelp =
    "Usage: zovekcfg export --tosser crashmail|areasbbs|squish|fidoconfig\n"
    "                       [--all | --run N] [--network NAME]\n"
    "                       [--aka ZONE:NET/NODE[.POINT]] [--uplink ADDRESS]...\n"
    "                       [--paths host|dos] [--listed [ECHOLIST]]\n"
    "\n"
    "Print the lines that declare the areas zovek added in its last run to a\n"
    "tosser, ready to append to its configuration file. The areas come from the\n"
    "run journal ZOVEK.LOG in the current directory; each line has the area's\n"
    "tag as the echolist gave it, the format of its base and the path of the base\n"
    "zovek made, and, where the tosser's file has a place for them, its links, its\n"
    "whole description (cut where the tosser would cut it, trailing blanks\n"
    "trimmed) and the limits (maxMessages, maxDays; 0 is none) of its record in\n"
    "MAREAS.DAT. The paths are the installation's as it is now: default.dat's\n"
    "message base directory, the drives mapped now and the names of the bases'\n"
    "files on disk; a note says when they are not the paths the run journalled.\n"
    "\n"
    "  --tosser NAME   crashmail   crashmail.prefs: AREA \"TAG\" AKA JAM \"PATH\",\n"
    "                              EXPORT, DESCRIPTION, KEEPNUM, KEEPDAYS\n"
    "                  areasbbs    AREAS.BBS: !PATH TAG (JAM), $PATH TAG (Squish)\n"
    "                  squish      squish.cfg: EchoArea TAG PATH -$ -$mN -$dN\n"
    "                  fidoconfig  Husky: EchoArea TAG PATH -b Jam|Squish -d \"TEXT\"\n"
    "                              -$m N -p N\n"
    "  --all           every run of the journal that was not taken back\n"
    "  --run N         the N-th run of the journal (1 is the oldest)\n"
    "  --network NAME  the runs of zovek.ini's network NAME alone, and its aka\n"
    "                  and uplinks where --aka and --uplink are not given\n"
    "  --listed        also the echoes of the list that MAREAS.DAT carried\n"
    "                  before, found by their base names (FIDONEWS), with their\n"
    "                  records' base paths, formats and limits; the list is\n"
    "                  ECHOLIST (and the network whose echolist it is, as for\n"
    "                  'zovek ECHOLIST'), else the network's, else the last run's\n"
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
    "2 on bad use.\n"
    "\n"
    "In an installation with [network NAME] sections in zovek.ini, each run's\n"
    "areas are declared under the aka and linked to the uplinks of the network\n"
    "the run went by, their paths under that network's message base directory\n"
    "(its defaults file's); --aka and --uplink, when given, win, and are\n"
    "refused for runs of several networks, so that no network's area is\n"
    "declared under another's address. A tag is declared once.\n";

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
    NetworkRequest network;
    bool listed = false;
    std::string echolist;  // --listed's list; "": the network's or the run's
};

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
    bool movedNoted = false;  // the note that the installation is not where the run was
};

// The installation as it is now, as the configuration in the current
// directory gives it: the message base directory default.dat names and the
// MAREAS.DAT zovek.dat leads to. Without a zovek.dat there is none to ask,
// and the paths are the journal's.
struct InstallationNow {
    bool known = false;
    std::string baseDirectory;  // DOS, as default.dat names it ("": the current directory)
    std::string areasHost;      // "" when it cannot be found
    std::string areasWhy;       // ... and why
    HostSettings settings{};    // zovek.ini's (the board's code page, per network)
};

// Tags are told apart as DOS tells names apart, without regard to case.
std::string TagKey(const std::string& tag) {
    return AsciiUpperCopy(tag);
}

// Of extensions, the first of a file the tosser opens that is not all lower
// case, or "" when there is none.
std::string UpperCaseExtension(const std::vector<std::string>& extensions) {
    for (const std::string& extension : extensions) {
        const std::string lower = AsciiLowerCopy(extension);
        if (lower != TelegardOnlyExtension && lower != extension) {
            return extension;
        }
    }
    return std::string();
}

std::vector<std::string> JournalExtensions(const JournalArea& area) {
    std::vector<std::string> extensions;
    for (const BaseFileMade& file : area.files) {
        extensions.push_back(file.extension);
    }
    return extensions;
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
    std::string resolved;
    return ResolveExistingPart(path.string(), &resolved) ? resolved
                                                         : path.lexically_normal().string();
}

// Where an area's base is in the installation as it is now.
struct BaseNow {
    std::string dosPath;   // without extension
    std::string hostPath;  // ... on the host, "" when its drive is mapped nowhere
    // The extensions of the base's files found on disk, as the disk names them
    // (empty: none found, and the journal's are taken).
    std::vector<std::string> extensions;
};

// The base's name as the run made its files: the last part of its DOS path.
std::string BaseFileStem(const JournalArea& area) {
    const size_t cut = area.basePath.find_last_of("\\/:");
    const std::string stem =
        cut == std::string::npos ? area.basePath : area.basePath.substr(cut + 1);
    return stem.empty() ? area.baseName : stem;
}

// The base at dosPath as DOS finds its files (each name without regard to
// case): the host path, from the name a file has on disk where one is there,
// and the extensions found. False when no file of the base is there.
bool FindBaseOnDisk(const std::string& dosPath, const BaseFormatInfo& format, BaseNow* base) {
    base->dosPath = dosPath;
    base->hostPath.clear();
    base->extensions.clear();
    std::string asGiven;  // the host path of a base none of whose files is there
    for (size_t i = 0; i < format.fileCount; ++i) {
        // Looked for by the lower-case name the host's tossers open: a file
        // of that very name is found before one of another case. The
        // directory's listing is read once for all the bases in it.
        const std::string extension = AsciiLowerCopy(format.files[i].extension);
        const ResolvedDosPath file =
            ResolveDosPath((dosPath + extension).c_str(), DosLookup::Recent);
        if (!file.mapped || file.host.size() < extension.size()) {
            continue;
        }
        const size_t stemEnd = file.host.size() - extension.size();
        if (asGiven.empty()) {
            asGiven = file.host.substr(0, stemEnd);
        }
        if (!file.exists) {
            continue;
        }
        base->extensions.push_back(file.host.substr(stemEnd));
        if (base->hostPath.empty() && format.files[i].role != BaseFileRole::Msi) {
            base->hostPath = file.host.substr(0, stemEnd);
        }
    }
    if (base->hostPath.empty()) {
        base->hostPath = asGiven;
    }
    return !base->extensions.empty();
}

// Whether DOS takes the two paths for one: letters in either case, '/' and
// '\' alike.
bool SameDosPath(const std::string& a, const std::string& b) {
    std::string left = AsciiUpperCopy(a);
    std::string right = AsciiUpperCopy(b);
    std::replace(left.begin(), left.end(), '/', '\\');
    std::replace(right.begin(), right.end(), '/', '\\');
    return left == right;
}

// The area's base in the installation now: under the message base directory
// default.dat names now; where its files are not there but are at the DOS
// path the run journalled (the directory was changed for the bases of later
// runs), there.
BaseNow LocateBaseNow(const InstallationNow& now, const JournalArea& area,
                      const BaseFormatInfo& format) {
    BaseNow configured;
    const std::string dosNow = now.baseDirectory + BaseFileStem(area);
    if (FindBaseOnDisk(dosNow, format, &configured) || SameDosPath(dosNow, area.basePath)) {
        return configured;
    }
    BaseNow journalled;
    return FindBaseOnDisk(area.basePath, format, &journalled) ? journalled : configured;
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

// The records of MAREAS.DAT (at host), found by the sequence number and base
// name an area line gives: the file is read in turn, once to learn where each
// sequence number stands and then for each area, so its size does not matter.
class AreaRecords {
  public:
    AreaRecords() = default;
    AreaRecords(const AreaRecords&) = delete;
    AreaRecords& operator=(const AreaRecords&) = delete;
    ~AreaRecords() {
        if (fd_ >= 0) {
            HostClose(fd_, host_.c_str());
        }
    }

    // False with why when the file cannot be read.
    bool Open(const std::string& host, std::string* why) {
        host_ = host;
        fd_ = HostOpen(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd_ < 0) {
            *why = host + ": " + std::strerror(errno);
            return false;
        }
        reader_ = AreaRecordReader::OnDescriptor(fd_, host, RecordsPerRead);
        MessageAreaRecord record;
        uint32_t place = 0;
        while (reader_.Next(&record)) {
            // Copied out: the packed field is not aligned for a reference.
            const uint32_t sequence = record.sequenceNumber;
            bySequence_.emplace_back(sequence, place++);
        }
        if (reader_.Stop() == RecordStop::ReadFailed) {
            *why = host + ": read error";
            return false;
        }
        // In file order among equal numbers, so the last record is found first.
        std::sort(bySequence_.begin(), bySequence_.end());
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
            if (!reader_.At(at->second + 1, &record)) {
                return false;
            }
            if (TagKey(LengthPrefixedText(record.baseName)) == name) {
                *facts = {LengthPrefixedText(record.description), record.maxMessages,
                          record.maxDays};
                return true;
            }
        }
        return false;
    }

  private:
    using Place = std::pair<uint32_t, uint32_t>;  // sequence number, place in the file
    static bool BySequence(const Place& a, const Place& b) { return a.first < b.first; }
    // MAREAS.DAT is read this many records at a time.
    static constexpr size_t RecordsPerRead = 256;

    std::string host_;
    int fd_ = -1;
    // Records are mostly looked up in file order: the reader reads on
    // without a seek where it can.
    AreaRecordReader reader_ = AreaRecordReader::OnDescriptor(-1, std::string(), RecordsPerRead);
    std::vector<Place> bySequence_;
};

void Note(const std::string& text) {
    std::fprintf(stderr, "zovekcfg: %s: note: %s\n", CommandName, Utf8ForTerminal(text).c_str());
}

// A description of the journal as the tosser's file takes it: a tosser on the
// host reads UTF-8, one under the emulator the bytes DOS keeps, in the
// board's code page. (A tag goes as the echolist gave it, the bytes the
// uplink's list has.)
std::string DescriptionFor(const std::string& text, bool utf8, bool dos, const CodePage& page) {
    if (dos) {
        return utf8 ? BoardBytesOfUtf8(text, page) : text;
    }
    return utf8 ? text : BoardTextToUtf8(text, page);
}

// A tag of the journal in a note.
std::string TagInNote(const JournalArea& area, const CodePage& page) {
    return Quoted(area.utf8 ? area.tag : BoardTextToUtf8(area.tag, page));
}

// The journal's path and the one the installation gives now (host paths, or
// DOS paths, which DOS compares without regard to case): the first time they
// differ, a note says so.
void NoteIfMoved(const std::string& journalled, const std::string& now, bool dos,
                 ExportResult* result) {
    const bool same = dos ? SameDosPath(journalled, now)
                          : std::filesystem::path(journalled).lexically_normal() ==
                                std::filesystem::path(now).lexically_normal();
    if (result->movedNoted || journalled.empty() || same) {
        return;
    }
    result->movedNoted = true;
    Note(std::string("the installation is not where the run was (moved, copied, or a drive "
                     "mapped elsewhere): ") +
         JournalFileName + " has " + journalled + ", the configuration gives " + now +
         " now; the lines give the installation as it is now");
}

// The tosser's path of the area's base into *path, and the extensions of
// its files; false with the reason when it has none.
bool BasePathOf(const ExportOptions& options, const InstallationNow& now, const JournalArea& area,
                const BaseFormatInfo& format, std::string* path,
                std::vector<std::string>* extensions, ExportResult* result, std::string* reason) {
    const bool dos = options.paths == PathsDos;
    *extensions = JournalExtensions(area);
    if (!now.known) {
        if (dos) {
            return DosBasePath(area.basePath, path, reason);
        }
        *path = HostBasePath(area.baseHost);
        return true;
    }
    const BaseNow base = LocateBaseNow(now, area, format);
    if (!base.extensions.empty()) {
        *extensions = base.extensions;
    }
    if (dos) {
        if (!DosBasePath(base.dosPath, path, reason)) {
            return false;
        }
        std::string journalled;
        std::string unused;
        if (DosBasePath(area.basePath, &journalled, &unused)) {
            NoteIfMoved(journalled, *path, true, result);
        }
        return true;
    }
    if (base.hostPath.empty()) {
        // Its drive is mapped nowhere: the resolution names the drive and what maps it.
        if (ResolveHostPath(base.dosPath, path, reason)) {
            *reason = "its path " + Quoted(base.dosPath) + " leads nowhere on the host";
        }
        return false;
    }
    *path = HostBasePath(base.hostPath);
    if (!area.baseHost.empty()) {
        NoteIfMoved(HostBasePath(area.baseHost), *path, false, result);
    }
    return true;
}

void ExportArea(const Tosser& tosser, const ExportOptions& options, const TosserSetting& setting,
                const InstallationNow& now, const JournalArea& area, const RecordFacts* facts,
                const CodePage& page, ExportResult* result) {
    const std::string tag = TagInNote(area, page);
    const BaseFormatInfo* format = FindBaseFormat(area.format);
    if (format == nullptr) {
        Note(tag + " left out: the run made no message base for it");
        return;
    }
    if (result->tags.Contains(area.tag)) {
        Note(tag + " left out: a line above declares its tag already");
        return;
    }
    const bool dos = options.paths == PathsDos;
    TosserArea declared = {area.tag, area.format, std::string(), std::string(), 0, 0};
    declared.descriptionUtf8 = !dos;
    std::string reason;
    std::vector<std::string> extensions;
    if (!BasePathOf(options, now, area, *format, &declared.basePath, &extensions, result,
                    &reason)) {
        Note(tag + " left out: " + reason);
        return;
    }
    if (dos && declared.basePath.size() > DosPathMost) {
        Note(tag + " left out: its DOS path has " + std::to_string(declared.basePath.size()) +
             " characters, and a DOS path holds " + std::to_string(DosPathMost));
        return;
    }
    // The journal's whole description; the record's, cut to its field, for
    // an area journalled before the journal kept descriptions.
    if (area.described) {
        declared.description = DescriptionFor(area.description, area.utf8, dos, page);
    } else if (facts != nullptr) {
        declared.description = DescriptionFor(facts->description, false, dos, page);
    }
    if (facts != nullptr) {
        declared.maxMessages = facts->maxMessages;
        declared.maxDays = facts->maxDays;
    }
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
    const std::string upper = UpperCaseExtension(extensions);
    if (!upper.empty() && !dos) {
        if (result->upperCaseExample.count(area.format) == 0) {
            result->upperCaseExample[area.format] = declared.basePath + upper;
        }
        ++result->upperCaseBases;
    }
}

// The areas of runs[index], read from the journal one by one, with what
// their records say where MAREAS.DAT (as the installation gives it now, or
// the run line names it) can be read.
bool ExportRun(const Tosser& tosser, const ExportOptions& options, const TosserSetting& setting,
               const InstallationNow& now, const std::vector<JournalRun>& runs, size_t index,
               ExportResult* result, std::string* error) {
    const JournalRun& run = runs[index];
    const CodePage& page = CodePageOfNetwork(now.settings, run.network);
    const std::string areasFile = now.known ? now.areasHost : run.areasHost;
    AreaRecords records;
    bool read = false;
    if (tosser.describes && run.areaCount != 0) {
        std::string why = now.areasWhy;
        if (!areasFile.empty()) {
            read = records.Open(areasFile, &why);
        }
        if (!read && !why.empty()) {
            Note("the areas of the run started " + run.started +
                 " are exported without what their records say (limits, and a description " +
                 JournalFileName + " does not hold): " + why);
        }
        if (now.known && !areasFile.empty() && !run.areasHost.empty()) {
            NoteIfMoved(HostBasePath(run.areasHost), HostBasePath(areasFile), false, result);
        }
    }
    return ForEachAreaLeft(
        runs, index,
        [&](const JournalArea& area, std::string*) {
            RecordFacts facts;
            const bool found = read && records.Find(area, &facts);
            if (read && !found && FindBaseFormat(area.format) != nullptr) {
                Note(TagInNote(area, page) + " is exported without " +
                     (area.described ? "limits" : "description and limits") + ": " + areasFile +
                     " has no record with its sequence number " + std::to_string(area.sequence) +
                     " and base name " + area.baseName);
            }
            ExportArea(tosser, options, setting, now, area, found ? &facts : nullptr, page, result);
            return true;
        },
        error);
}

// With --listed, the echoes of the list of run's network (or of run's list)
// that MAREAS.DAT carried before, each declared as its record has it: the
// record's base directory, format and limits, the list's description.
bool ExportListed(const Tosser& tosser, const ExportOptions& options, const TosserSetting& setting,
                  const InstallationNow& now, const JournalRun& run, ExportResult* result,
                  int* status) {
    ListChanges changes;
    if (!CompareRunList(CommandName, options.network, run, options.echolist, &changes, status)) {
        return false;
    }
    for (const ListEcho& echo : changes.carriedBefore) {
        const BaseFormatInfo* format = FindBaseFormat(echo.record.baseFormat);
        JournalArea area;
        area.sequence = echo.record.sequence;
        area.tag = echo.tag;
        area.utf8 = echo.utf8;
        area.baseName = echo.record.baseName;
        area.basePath = echo.record.baseDirectory + echo.record.baseName;
        area.format = format != nullptr ? format->name : "none";
        area.description = echo.description;
        area.described = true;
        InstallationNow recordNow = now;
        recordNow.baseDirectory = echo.record.baseDirectory;
        const RecordFacts facts = {echo.record.Description(), echo.record.maxMessages,
                                   echo.record.maxDays};
        ExportArea(tosser, options, setting, recordNow, area, &facts, changes.page, result);
    }
    return true;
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
                                      std::to_string(settings.extensionsLine) + " sets " +
                                      KeyExtensions + " = " + ExtensionsDos;
    Warning(std::string(tosser.name) + " opens a base's files by lower-case names only, and " +
            "the bases of the next runs get upper-case extensions (" + why + "); set [" +
            SectionBases + "] " + KeyExtensions + " = " + ExtensionsLower + " in " +
            HostSettingsFileName + ".");
}

// The address the areas are tossed under: needed by some tossers, refused by
// others. Bad use, or CfgExitSuccess.
int CheckAddress(const Tosser& tosser, const std::string& aka, const std::string& network) {
    if (aka.empty() && tosser.address == TosserAddressRequired) {
        const std::string orSection = network.empty() ? std::string()
                                                      : std::string(" (or ") + KeyAka + " = in [" +
                                                            SectionNetwork + " " + network +
                                                            "] of " + HostSettingsFileName + ")";
        return UsageError(CommandName, std::string(tosser.name) +
                                           " needs --aka ZONE:NET/NODE[.POINT], the address of "
                                           "ours the areas are tossed under" +
                                           orSection);
    }
    if (!aka.empty() && tosser.address == TosserAddressNone) {
        return UsageError(CommandName, std::string(tosser.file) +
                                           " lines have no address; leave out --aka" +
                                           (network.empty() ? "" : " and --network"));
    }
    return CfgExitSuccess;
}

// The options as one tosser setting for every run: checked before the
// journal is read when zovek.ini has no networks (the runs then have no
// address of their own).
int CheckOptions(const ExportOptions& options, const Tosser* tosser, bool networks) {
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
    return networks ? CfgExitSuccess : CheckAddress(*tosser, options.aka, std::string());
}

// The aka and uplinks each chosen run's areas are declared with: those given,
// else those of the network the run went by. Bad use for options that would
// declare several networks' areas under one address, or a run without the
// address its tosser needs; else CfgExitSuccess.
int TosserSettings(const Tosser& tosser, const ExportOptions& options, const HostSettings& settings,
                   const std::vector<JournalRun>& runs, const std::vector<size_t>& chosen,
                   std::vector<TosserSetting>* each) {
    const std::string several = SeveralNetworks(runs, chosen);
    if (!several.empty() && (!options.aka.empty() || !options.uplinks.empty())) {
        return UsageError(CommandName,
                          std::string(options.aka.empty() ? "--uplink" : "--aka") +
                              " would declare the areas of runs of several networks (" + several +
                              ") under one address; give --network NAME, or leave it out for "
                              "each network's own");
    }
    for (const size_t i : chosen) {
        const NetworkSettings* network = NetworkOfRun(settings, runs[i]);
        TosserSetting setting = {options.aka, options.uplinks};
        if (network != nullptr && setting.address.empty()) {
            setting.address = network->aka.value;
        }
        if (network != nullptr && setting.uplinks.empty()) {
            for (const SettingValue& uplink : network->uplinks) {
                setting.uplinks.push_back(uplink.value);
            }
        }
        // A tosser without an address takes none from a section either.
        if (tosser.address == TosserAddressNone && options.aka.empty()) {
            setting.address.clear();
        }
        if (const int status = CheckAddress(tosser, setting.address, runs[i].network);
            status != CfgExitSuccess) {
            return status;
        }
        each->push_back(std::move(setting));
    }
    return CfgExitSuccess;
}

// The installation now, from the configuration in the current directory;
// false with why when a zovek.dat is there but default.dat cannot be read.
// Without a zovek.dat a note says that the paths are the journal's.
bool FindInstallationNow(InstallationNow* now, std::string* error) {
    struct stat info;
    if (HostPathStatus(MainConfigFileName, &info, true) != 0) {
        Note(std::string("there is no ") + MainConfigFileName +
             " in the current directory: the paths are those " + JournalFileName +
             " has from the run, where the installation was then");
        return true;
    }
    if (!FindBaseDirectory(&now->baseDirectory, error)) {
        return false;
    }
    now->known = true;
    if (!FindAreasFile(&now->areasHost, &now->areasWhy)) {
        now->areasHost.clear();
    }
    return true;
}

int RunExport(const ExportOptions& given) {
    ExportOptions options = given;
    if (!options.echolist.empty() && !options.listed) {
        return UsageError(CommandName,
                          "ECHOLIST is the list --listed reads; give --listed with it");
    }
    const Tosser* tosser = FindTosser(options.tosser);
    // zovek.ini whole: the descriptions are shown in its code page.
    HostSettings settings{};
    if (int status = CfgExitSuccess;
        !TakeJournalNetwork(CommandName, &options.network, options.echolist, SettingsNeed::Whole,
                            &settings, &options.runs, &status)) {
        return status;
    }
    if (const int status = CheckOptions(options, tosser, !settings.networks.empty());
        status != CfgExitSuccess) {
        return status;
    }
    // First the runs, their areas only counted; then the areas of the runs
    // exported, each printed as its line is read.
    JournalReading reading;
    std::vector<size_t> chosen;
    std::string error;
    if (!ReadChosenRuns(CommandName, options.runs, ExportRuns, &reading, &chosen, &error)) {
        return Failure(CommandName, error);
    }
    const std::vector<JournalRun>& runs = reading.runs;
    std::vector<TosserSetting> each;
    if (const int status = TosserSettings(*tosser, options, settings, runs, chosen, &each);
        status != CfgExitSuccess) {
        return status;
    }
    InstallationNow now;
    if (!FindInstallationNow(&now, &error)) {
        return Failure(CommandName, error);
    }
    now.settings = settings;
    ExportResult result;
    bool unlinked = false;
    for (size_t k = 0; k < chosen.size(); ++k) {
        const JournalRun& run = runs[chosen[k]];
        // A network's areas are under the message base directory of its
        // own defaults file.
        InstallationNow runNow = now;
        const std::string defaults = DefaultsFileOf(settings, run.network);
        if (now.known && defaults != DefaultsConfigFileName &&
            !FindBaseDirectory(&runNow.baseDirectory, &error, defaults)) {
            return Failure(CommandName, error);
        }
        unlinked = unlinked || each[k].uplinks.empty();
        if (!ExportRun(*tosser, options, each[k], runNow, runs, chosen[k], &result, &error)) {
            return Failure(CommandName, error);
        }
    }
    if (options.listed) {
        // Each network's list with the settings of its last run exported (one
        // list when the echolist is given): runs of several networks leave no
        // network's list out. A tag two lists name is declared once, under the
        // first network that names it.
        std::vector<size_t> listed;
        for (size_t k = 0; k < chosen.size(); ++k) {
            const std::string& network = runs[chosen[k]].network;
            bool later = false;
            for (size_t j = k + 1; j < chosen.size() && !later; ++j) {
                later = runs[chosen[j]].network == network;
            }
            if (!later && (options.echolist.empty() || k + 1 == chosen.size())) {
                listed.push_back(k);
            }
        }
        for (const size_t k : listed) {
            int status = CfgExitSuccess;
            if (!ExportListed(*tosser, options, each[k], now, runs[chosen[k]], &result, &status)) {
                return status;
            }
        }
    }
    if (result.lines == 0) {
        return Failure(CommandName, std::string("nothing to export for ") + tosser->name +
                                        ": every area was left out");
    }
    if (unlinked) {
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

CommandAction DefineExport(CLI::App* parser) {
    auto options = std::make_shared<ExportOptions>();
    AddValueOption(parser, "--tosser", &options->tosser, "a tosser's name");
    AddValueOption(parser, "--aka", &options->aka, "an address ZONE:NET/NODE[.POINT]");
    AddRepeatedOption(parser, "--uplink", &options->uplinks, "an address ZONE:NET/NODE[.POINT]");
    AddValueOption(parser, "--paths", &options->paths, "host or dos");
    AddRunOptions(parser, &options->runs);
    AddNetworkOption(parser, &options->network);
    AddFlag(parser, "--listed", &options->listed);
    parser->add_option("ECHOLIST", options->echolist);
    return [options] { return RunExport(*options); };
}

}  // namespace

const Command ExportCommand = {
    .name = CommandName,
    .help = ExportHelp,
    .surplus = OneEcholistSurplus,
    .define = DefineExport,
};
