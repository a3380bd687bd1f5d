// The check of undo: MAREAS.DAT held, the run chosen, its areas read from
// the journal once, its records and base files compared with what the run
// made. Nothing is changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <unordered_map>

#include "areas/area_records.h"
#include "areas/area_template.h"
#include "areas/path_chain.h"
#include "host/ascii.h"
#include "host/host_clock.h"
#include "host/host_io.h"
#include "platform/dos.h"
#include "platform/file_failure.h"
#include "tools/zovekcfg/held_areas.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/run_choice.h"
#include "tools/zovekcfg/undo_base.h"
#include "tools/zovekcfg/undo_plan.h"

namespace {

static_assert(sizeof(UndoArea::baseName) == sizeof(MessageAreaRecord::baseName));

// MAREAS.DAT is read this many records at a time.
constexpr size_t RecordsPerRead = 256;

std::string Reason(int error) {
    return std::strerror(error);
}

bool Refuse(UndoError* error, const std::string& what, UndoStep step = UndoStep::Check) {
    *error = UndoError{step, what, false};
    return false;
}

std::string NameOf(const std::string& host) {
    return host.substr(host.find_last_of('/') + 1);
}

std::string DirectoryOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? std::string(".") : host.substr(0, slash + 1);
}

std::string RecordText(size_t position, uint32_t sequence, const std::string& baseName) {
    return "record " + std::to_string(position) + " (sequence " + std::to_string(sequence) +
           ", base " + baseName + ")";
}

std::string LineRefusal(const JournalArea& area, const std::string& problem) {
    return std::string(JournalFileName) + " line " + std::to_string(area.line) + ": " + problem;
}

// A base name as the run gives one: one to eight bytes, no dot, no path.
bool IsBaseName(const std::string& name) {
    if (name.empty() || name.size() > sizeof(MessageAreaRecord::baseName) - 1) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '.' || c == '/' || c == '\\' || IsControlByte(c);
    });
}

// ---- MAREAS.DAT -------------------------------------------------------------

// Held as a run holds it, for the whole undo, on the descriptor every read
// and write of undo goes through: a MAREAS.DAT renamed or replaced by a link
// meanwhile is not the one undo cuts.
bool HoldAreas(const UndoSetting& setting, UndoPlan* plan, UndoError* error) {
    int fd = -1;
    std::string why;
    if (!HoldAreasFile(setting.areasHost, setting.dryRun, &fd, &why)) {
        return Refuse(error, why);
    }
    plan->areasFile = UndoHeld{fd, setting.areasHost};
    return true;
}

bool ReadRecordAt(const UndoHeld& areas, size_t position, MessageAreaRecord* record,
                  UndoError* error) {
    std::string why;
    return UndoReadRecord(areas, position, record, &why) || Refuse(error, why);
}

// The count records from position on, in turn, read many at a time.
bool ForEachRecord(const UndoHeld& areas, size_t position, size_t count,
                   const std::function<bool(size_t, const MessageAreaRecord&)>& each,
                   UndoError* error) {
    if (count == 0) {
        return true;
    }
    AreaRecordReader reader = AreaRecordReader::OnDescriptor(areas.fd, areas.path, RecordsPerRead);
    reader.Limit(count);
    MessageAreaRecord record;
    bool read = reader.At(position, &record);
    for (; read; read = reader.Next(&record)) {
        if (!each(reader.Number(), record)) {
            return false;
        }
    }
    if (reader.Stop() == RecordStop::End && reader.Number() == position + count - 1) {
        return true;
    }
    std::string why;
    UndoRecordUnread(reader, &why);
    return Refuse(error, why);
}

std::string BaseNameIn(const MessageAreaRecord& record) {
    return LengthPrefixedText(record.baseName);
}

// The MAREAS.DAT the journal names (at host, what wrote what into it) must
// be the one the configuration leads to, and the one held.
bool SameAreasFile(const UndoPlan& plan, const std::string& host, const std::string& what,
                   UndoError* error) {
    struct stat journalled;
    struct stat held;
    if (HostPathStatus(host.c_str(), &journalled, true) != 0) {
        const int reason = errno;
        return Refuse(error, what + " " + host + ", which is not there now (" + Reason(reason) +
                                 "); the configuration leads to " + plan.areasHost);
    }
    if (HostFileStatus(plan.areasFile.fd, plan.areasHost.c_str(), &held) != 0) {
        return Refuse(error, plan.areasHost + ": " + Reason(errno));
    }
    if (journalled.st_dev != held.st_dev || journalled.st_ino != held.st_ino) {
        return Refuse(error,
                      what + " " + host + ", but the configuration leads to " + plan.areasHost);
    }
    return true;
}

// ---- The run and its areas ----------------------------------------------------

// The journal's last run not taken back, by its place in runs.
bool ChooseRun(UndoPlan* plan, JournalReading* reading, size_t* chosen, UndoError* error) {
    const std::string journalHost = DosHostPath(JournalFileName);
    struct stat info;
    if (journalHost.empty() || HostPathStatus(journalHost.c_str(), &info, true) != 0) {
        return Refuse(error,
                      std::string("no run to take back: there is no ") + JournalFileName +
                          " in the current directory",
                      UndoStep::Choose);
    }
    std::string why;
    if (!ReadJournalRunsHere(reading, &why)) {
        return Refuse(error, why);
    }
    const std::vector<JournalRun>& runs = reading->runs;
    plan->skipped = reading->skipped;
    std::vector<size_t> last;
    const bool anyRun = ChooseRuns(runs, RunRequest{}, UndoRuns, &last, &why);
    // The last description change not taken back, when it came after that run.
    for (auto at = reading->describes.rbegin(); at != reading->describes.rend(); ++at) {
        if (reading->describesUndone.count(at->change) == 0) {
            plan->describeChange = at->change;
            break;
        }
    }
    for (const JournalDescribe& describe : reading->describes) {
        if (describe.change == plan->describeChange) {
            plan->describes.push_back({describe, std::string(), false});
        }
    }
    if (!plan->describes.empty() &&
        (!anyRun || plan->describes.front().line.line > runs[last.front()].line)) {
        return true;
    }
    plan->describeChange.clear();
    plan->describes.clear();
    if (anyRun) {
        *chosen = last.front();
        plan->run = runs[*chosen];
        const size_t earlier = LastRunConsidered(runs, *chosen, UndoRuns.considers);
        if (earlier != runs.size()) {
            plan->earlier = runs[earlier];
        }
        return true;
    }
    if (!plan->skipped.empty()) {
        // A line left out may be the run line of a run that is not taken back.
        return Refuse(error, "no run to take back that " + std::string(JournalFileName) +
                                 " shows whole, and " + JournalSkipText(plan->skipped.back()));
    }
    return Refuse(error, why, UndoStep::Choose);
}

// The message base directory, every link resolved, opened once: every base
// file is looked up in it, so that a directory replaced by a link meanwhile
// leads nowhere else. *openError is why it could not be opened (0: it is
// open, or unknown).
void OpenBaseDirectory(const UndoSetting& setting, UndoPlan* plan, int* openError) {
    *openError = 0;
    const std::string directory = plan->run.network.empty() || !setting.networkBaseDirectory
                                      ? setting.baseHostDirectory
                                      : setting.networkBaseDirectory(plan->run.network);
    if (directory.empty() || HostResolvePath(directory.c_str(), &plan->baseDirectory) != 0) {
        plan->baseDirectory.clear();
        return;
    }
    const int fd =
        HostOpen(plan->baseDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) {
        *openError = errno;
        return;
    }
    plan->directory = UndoHeld{fd, plan->baseDirectory};
}

// The area as undo sees it: its base files in the message base directory
// under the area's base name and its format's extensions; false, with the
// journal line named, for a line that names anything else.
struct AreaReading {
    UndoPlan* plan;
    int directoryError;
    std::unordered_map<std::string, std::string> resolved;  // a line's directory, resolved
};

bool AddArea(AreaReading* reading, const JournalArea& area, UndoError* error) {
    UndoPlan* plan = reading->plan;
    if (!IsBaseName(area.baseName)) {
        return Refuse(error,
                      LineRefusal(area, "'" + area.baseName + "' is no base name of an area"));
    }
    UndoArea undo{area.sequence, {}, nullptr, static_cast<uint32_t>(plan->files.size()), 0,
                  UndoKeep::No};
    std::memcpy(undo.baseName, area.baseName.c_str(), area.baseName.size() + 1);
    if (area.files.empty()) {
        plan->areas.push_back(undo);
        return true;
    }
    const BaseFormatInfo* format = FindBaseFormat(area.format);
    if (format == nullptr) {
        return Refuse(error,
                      LineRefusal(area, "format '" + area.format + "' is none that zovek creates"));
    }
    if (plan->baseDirectory.empty()) {
        return Refuse(error, LineRefusal(area, "the run made files in " + area.baseHost +
                                                   ", but the message base directory "
                                                   "default.dat names cannot be found"));
    }
    if (plan->directory.fd < 0) {
        return Refuse(error, "cannot open the message base directory " + plan->baseDirectory +
                                 ": " + Reason(reading->directoryError));
    }
    const std::string lineDirectory = DirectoryOf(area.baseHost);
    auto resolvedLine = reading->resolved.find(lineDirectory);
    if (resolvedLine == reading->resolved.end()) {
        std::string resolved;
        if (HostResolvePath(lineDirectory.c_str(), &resolved) != 0) {
            resolved.clear();
        }
        resolvedLine = reading->resolved.emplace(lineDirectory, resolved).first;
    }
    if (!SameIgnoringCase(NameOf(area.baseHost), area.baseName) ||
        resolvedLine->second != plan->baseDirectory) {
        return Refuse(
            error, LineRefusal(area, area.baseHost + " is not base " + area.baseName +
                                         " in the message base directory " + plan->baseDirectory));
    }
    std::set<std::string> seen;
    for (const BaseFileMade& made : area.files) {
        const bool known = std::any_of(
            format->files, format->files + format->fileCount,
            [&](const BaseFile& file) { return SameIgnoringCase(file.extension, made.extension); });
        if (!known || !seen.insert(AsciiUpperCopy(made.extension)).second) {
            return Refuse(error,
                          LineRefusal(area, "'" + made.extension + "' is no file of a " +
                                                format->title + " base, or one it lists twice"));
        }
        UndoFile file{made.hash, made.size, {}, UndoFileState::Present, false};
        std::memcpy(file.extension, made.extension.c_str(), made.extension.size() + 1);
        plan->files.push_back(file);
    }
    undo.format = format;
    undo.fileCount = static_cast<uint8_t>(area.files.size());
    plan->areas.push_back(undo);
    return true;
}

// ---- The records ----------------------------------------------------------------

std::string Damaged(const std::string& host, long size) {
    return host + " is damaged: its " + std::to_string(size) + " bytes are not a whole number of " +
           std::to_string(MessageAreaRecordSize) + "-byte records";
}

// The records as the check goes through them.
struct RecordCheck {
    size_t first = 0;  // the first record after the run's start
    size_t after = 0;  // the whole records from there
    size_t total = 0;
    size_t planned = 0;             // resumed: the records the plan takes back
    MessageAreaRecord reference{};  // the record at first
};

// MAREAS.DAT around the run's records: its size before the run within the
// file, as many records as the run left (or, resumed, as the plan takes back
// at most), part of a record only where a killed run was writing one.
bool CheckFrame(UndoPlan* plan, RecordCheck* check, UndoError* error) {
    const JournalRun& run = plan->run;
    const std::string& file = plan->areasHost;
    const long before = run.areasSizeBefore;
    const long fragment = plan->sizeNow % UndoRecordBytes;
    const long whole = plan->sizeNow - fragment;
    if (before % UndoRecordBytes != 0 || before > whole) {
        return Refuse(error, std::string(JournalFileName) + " says " + AreasFileName + " held " +
                                 std::to_string(before) +
                                 " bytes before the run, not a whole number of " +
                                 std::to_string(MessageAreaRecordSize) +
                                 "-byte records within its " + std::to_string(plan->sizeNow));
    }
    check->first = static_cast<size_t>(before / UndoRecordBytes) + 1;
    check->after = static_cast<size_t>((whole - before) / UndoRecordBytes);
    check->total = check->first - 1 + check->after;
    const size_t journalled = plan->areas.size();
    if (!plan->resumed && check->after < journalled) {
        return Refuse(error, file + " holds " + std::to_string(check->total) +
                                 " records, fewer than the " +
                                 std::to_string(check->first - 1 + journalled) +
                                 " the run left: records were removed since");
    }
    check->planned = static_cast<size_t>(plan->resumed ? run.plannedRecords : 0);
    if (plan->resumed && (check->planned < journalled || check->planned > journalled + 1 ||
                          check->after > check->planned)) {
        return Refuse(error, std::string(JournalFileName) + ": the undoing line of the run plans " +
                                 std::to_string(check->planned) +
                                 " records where the run journalled " + std::to_string(journalled) +
                                 " and " + file + " holds " + std::to_string(check->after) +
                                 " after the run's start");
    }
    // A killed run may have been stopped inside the write of the record after
    // its journalled ones; nothing else leaves part of a record.
    const size_t wholeRun = plan->resumed ? check->planned : journalled;
    if (fragment != 0 && (run.ended || check->after != wholeRun)) {
        return Refuse(error, Damaged(file, plan->sizeNow));
    }
    plan->tornBytes = fragment;
    return check->after == 0 ||
           ReadRecordAt(plan->areasFile, check->first, &check->reference, error);
}

// The number the record after the journalled ones gets; false when there is
// nothing to tell it by. Only the first undo of a run finds such a record:
// it cuts it.
bool NextSequence(const UndoPlan& plan, const RecordCheck& check, uint32_t* sequence) {
    if (plan.run.undone) {
        return false;
    }
    if (plan.run.areaCount > 0) {
        *sequence = plan.run.lastSequence + 1;
        return true;
    }
    MessageAreaRecord before;
    UndoError ignored;
    if (check.first <= 1 || !ReadRecordAt(plan.areasFile, check.first - 1, &before, &ignored)) {
        return false;
    }
    *sequence = before.sequenceNumber + 1;
    return true;
}

// The record after the journalled ones is the one a killed run was adding:
// the next number, made since the run started, and the run's template bytes.
bool TheRunsOwn(const JournalRun& run, const MessageAreaRecord& record, uint32_t expected,
                const MessageAreaRecord* reference) {
    int64_t started = 0;
    return !run.ended && record.sequenceNumber == expected &&
           JournalTimeSeconds(run.started, &started) &&
           static_cast<int64_t>(record.creationTime) >= started && reference != nullptr &&
           SameTemplate(record, *reference);
}

// Each area's record is the run's (its number, its base name and the
// template's bytes), in order; after them, for a fresh undo, at most the one
// record a killed run was adding. Resumed, any of the run's records may stand
// there (kept ones twice, part-way through moving them down).
bool CheckRecords(UndoPlan* plan, const RecordCheck& check, UndoError* error) {
    const std::string& file = plan->areasHost;
    const size_t journalled = plan->areas.size();
    uint32_t expected = 0;
    const bool knowExpected = NextSequence(*plan, check, &expected);
    if (plan->resumed) {
        std::vector<uint32_t> sequences;
        for (const UndoArea& area : plan->areas) {
            sequences.push_back(area.sequence);
        }
        if (check.planned > journalled && knowExpected) {
            sequences.push_back(expected);
            plan->unjournalled = UndoRecord{check.first + journalled, expected, std::string()};
        }
        std::sort(sequences.begin(), sequences.end());
        return ForEachRecord(
            plan->areasFile, check.first, check.after,
            [&](size_t position, const MessageAreaRecord& record) {
                const uint32_t sequence = record.sequenceNumber;
                if (!std::binary_search(sequences.begin(), sequences.end(), sequence) ||
                    !SameTemplate(record, check.reference)) {
                    return Refuse(error, RecordText(position, sequence, BaseNameIn(record)) +
                                             " of " + file + " is none of the run's records");
                }
                if (plan->unjournalled && position == plan->unjournalled->position) {
                    plan->unjournalled->baseName = BaseNameIn(record);
                }
                return true;
            },
            error);
    }
    const size_t next = check.first + journalled;
    const size_t count = std::min(check.after, journalled + 1);
    return ForEachRecord(
        plan->areasFile, check.first, count,
        [&](size_t position, const MessageAreaRecord& record) {
            const std::string baseName = BaseNameIn(record);
            if (position < next) {
                const UndoArea& area = plan->areas[position - check.first];
                if (record.sequenceNumber == area.sequence && baseName == area.baseName &&
                    SameTemplate(record, check.reference)) {
                    return true;
                }
                return Refuse(error, RecordText(position, record.sequenceNumber, baseName) +
                                         " of " + file + " is not the run's area there (sequence " +
                                         std::to_string(area.sequence) + ", base " + area.baseName +
                                         ")");
            }
            // A run is stopped between a record's append and its area line
            // only when it never wrote an end line; then at most that one
            // record follows, stamped from the run's template.
            const MessageAreaRecord* templateRecord = journalled > 0 ? &check.reference : nullptr;
            if (next != check.total || !knowExpected ||
                !TheRunsOwn(plan->run, record, expected, templateRecord)) {
                return Refuse(error, RecordText(next, record.sequenceNumber, baseName) + " of " +
                                         file +
                                         " follows the records the run journalled and is not "
                                         "the run's: it was added after the run, and only a run "
                                         "whose records end " +
                                         AreasFileName + " can be taken back");
            }
            plan->unjournalled = UndoRecord{next, expected, baseName};
            return true;
        },
        error);
}

bool IndexChangedSince(const UndoPlan& plan) {
    const std::string host = plan.areasHost;
    const size_t slash = host.rfind('/');
    const std::string directory = slash == std::string::npos ? "./" : host.substr(0, slash + 1);
    std::vector<std::string> names;
    if (HostListDirectory(directory.c_str(), &names) != 0) {
        names.clear();
    }
    const std::string name = CaseBlindPick(names, AreaIndexFileName);
    struct stat info;
    if (name.empty() || HostPathStatus((directory + name).c_str(), &info, true) != 0) {
        return false;
    }
    int64_t started = 0;
    if (!JournalTimeSeconds(plan.run.started, &started)) {
        return true;  // cannot tell: better a reminder too many
    }
    return NanosecondsOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec) >= NanosecondsOf(started);
}

// Each record of the description change must be as the change left it (or
// given its old bytes back already, by an undo that stopped part-way).
bool CheckDescribes(const UndoSetting& setting, UndoPlan* plan, UndoError* error) {
    const std::string& network = plan->describes.front().line.network;
    if (!setting.network.empty() && !SameIgnoringCase(network, setting.network)) {
        return Refuse(error,
                      "the last change not taken back is the descriptions given by " +
                          (network.empty() ? std::string("a list of no network")
                                           : "network " + network + "'s list") +
                          ", not network " + setting.network + "'s; undo takes back the last first",
                      UndoStep::Choose);
    }
    for (UndoDescribe& describe : plan->describes) {
        // A line written before describe lines named their MAREAS.DAT has
        // nothing to check.
        if (!describe.line.areasHost.empty() &&
            !SameAreasFile(*plan, describe.line.areasHost, "the description change was written to",
                           error)) {
            return false;
        }
        MessageAreaRecord record;
        if (!ReadRecordAt(plan->areasFile, describe.line.position, &record, error)) {
            return false;
        }
        const std::string field(record.description, sizeof record.description);
        describe.baseName = BaseNameIn(record);
        describe.back = field == describe.line.before;
        if (record.sequenceNumber != describe.line.sequence ||
            (field != describe.line.after && !describe.back)) {
            return Refuse(error, "area " + std::to_string(describe.line.position) + " (" +
                                     describe.baseName + ") of " + plan->areasHost +
                                     " is not as the description change left it (" +
                                     JournalFileName + " line " +
                                     std::to_string(describe.line.line) + ")");
        }
    }
    return true;
}

// Nothing to take back: every area left of the run stays, and no record is
// to be cut.
bool NothingLeft(const UndoPlan& plan) {
    const size_t kept = UndoKeptSequences(plan).size();
    return !plan.resumed && !plan.areas.empty() && kept == plan.areas.size() &&
           !plan.unjournalled && plan.tornBytes == 0 &&
           plan.sizeNow == plan.run.areasSizeBefore + UndoRecordBytes * static_cast<long>(kept);
}

}  // namespace

bool CheckUndo(const UndoSetting& setting, UndoPlan* plan, UndoError* error) {
    plan->areasHost = setting.areasHost;
    if (!HoldAreas(setting, plan, error)) {
        return false;
    }
    JournalReading reading;
    size_t chosen = 0;
    if (!ChooseRun(plan, &reading, &chosen, error)) {
        return false;
    }
    if (!plan->describeChange.empty()) {
        return CheckDescribes(setting, plan, error);
    }
    // MAREAS.DAT is cut back from its end: only the last run is taken back,
    // whichever network it went by.
    if (!setting.network.empty() && !SameIgnoringCase(plan->run.network, setting.network)) {
        return Refuse(error,
                      "the last run not taken back (started " + plan->run.started + ") went by " +
                          (plan->run.network.empty() ? std::string("no network")
                                                     : "network " + plan->run.network) +
                          ", not network " + setting.network +
                          "; undo takes back the last run first",
                      UndoStep::Choose);
    }
    plan->resumed = plan->run.undoing;
    plan->holdLocks = !setting.dryRun;
    AreaReading areas{plan, 0, {}};
    OpenBaseDirectory(setting, plan, &areas.directoryError);
    std::string why;
    UndoError refusal;
    bool refused = false;
    if (!ForEachAreaLeft(
            reading.runs, chosen,
            [&](const JournalArea& area, std::string*) {
                refused = !AddArea(&areas, area, &refusal);
                return !refused;
            },
            &why)) {
        return refused ? (*error = refusal, false) : Refuse(error, why);
    }
    if (!SameAreasFile(*plan, plan->run.areasHost, "the run added its areas to", error)) {
        return false;
    }
    struct stat info;
    if (HostFileStatus(plan->areasFile.fd, plan->areasHost.c_str(), &info) != 0) {
        return Refuse(error, "cannot read " + plan->areasHost + ": " + Reason(errno));
    }
    plan->sizeNow = static_cast<long>(info.st_size);
    RecordCheck check;
    if (!CheckFrame(plan, &check, error) || !CheckRecords(plan, check, error) ||
        !CheckBases(plan, error)) {
        return false;
    }
    plan->nothingLeft = NothingLeft(*plan);
    plan->remindIndex = !plan->nothingLeft && IndexChangedSince(*plan);
    return true;
}

void ReleaseUndo(UndoPlan* plan) {
    for (size_t i = 0; i < plan->locks.size(); ++i) {
        LetGoOfHeldLock(plan, i);
    }
    for (UndoHeld* held : {&plan->directory, &plan->areasFile}) {
        if (held->fd >= 0) {
            HostClose(held->fd, held->path.c_str());  // a lock goes with its descriptor
            held->fd = -1;
        }
    }
}
