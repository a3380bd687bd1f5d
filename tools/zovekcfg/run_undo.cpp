/*
 * Takes back the last journalled run that is not yet undone, by checking that its area records and
 * base files are still as the journal tells, then removing the files and cutting the records off.
 * PlanUndo does the checking and fills an UndoPlan, CarryOutUndo acts on that plan, and
 * DescribeUndo words it, for a dry run or after the work. Area lines are not stored in the plan:
 * each stage walks the journal again through ForEachArea, and a line's place in that walk gives
 * its record position. Areas whose base changed go into plan->kept, sorted by position, which the
 * later stages search and move records by. The work runs in a fixed order, an undoing line, the
 * files, the records, then the undone line, so that an undo stopped on the way can be taken up
 * again.
 */
#include "tools/zovekcfg/run_undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <set>

#include "areas/area_records.h"
#include "areas/path_chain.h"
#include "host/ascii.h"
#include "host/host_clock.h"
#include "host/host_io.h"
#include "msgbase/base_formats.h"
#include "msgbase/message_base.h"
#include "platform/dos.h"
#include "tools/zovekcfg/host_files.h"

namespace {

// Ends a refusal made before anything is written. It must stay the last text of such a message:
// CarryOutUndo and ReadRecordAtFd look for it at the end and swap it for RunAgain.
constexpr char NothingChanged[] = "; nothing was changed";
// Ends a failure that comes once the undoing line is in the journal, when files or records may
// have changed already and only another undo completes the work.
constexpr char RunAgain[] = "; run zovekcfg undo again to finish";
// Before its removal a file is renamed to this, the hash of the run's id and
// its own name after it: a name no DOS program makes, in the same directory.
constexpr char AsidePrefix[] = ".zovek-undo-";
// A 64-bit value in hexadecimal takes at most 16 digits; AsideName adds one byte for the closing
// zero.
constexpr int HashDigits = 16;
// Signed, so that it mixes with file sizes and offsets held in long without turning the arithmetic
// unsigned.
constexpr long RecordBytes = static_cast<long>(MessageAreaRecordSize);

std::string Reason(int error) {
    return std::strerror(error);
}

// A path with no slash comes back whole: find_last_of then gives npos, and npos + 1 wraps round to
// 0.
std::string NameOf(const std::string& host) {
    return host.substr(host.find_last_of('/') + 1);
}

// The slash stays on the end, so "/a/b" gives "/a/"; FindLinks and IndexChangedSince append a file
// name to the result directly.
std::string DirectoryOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? std::string(".") : host.substr(0, slash + 1);
}

std::string RecordText(size_t position, uint32_t sequence, const std::string& baseName) {
    return "record " + std::to_string(position) + " (sequence " + std::to_string(sequence) +
           ", base " + baseName + ")";
}

// A directory that cannot be listed counts as one with no names. The callers then find nothing:
// FindLeftInPlace reports no files and IndexChangedSince gives no reminder.
std::vector<std::string> DirectoryNames(const std::string& directory) {
    std::vector<std::string> names;
    if (HostListDirectory(directory.c_str(), &names) != 0) {
        names.clear();
    }
    return names;
}

// Each area line of the plan's run, in journal order, given to each with its
// place among them; each gives false, with *why, to stop.
bool ForEachArea(const UndoPlan& plan,
                 const std::function<bool(const JournalArea&, size_t, std::string*)>& each,
                 std::string* why) {
    // Counts the run's area lines from 0. Callers add it to the first record after the run's
    // start, so line and record stay paired only as long as each area line is counted.
    size_t index = 0;
    // Tells a stop asked for by the callback from a journal that cannot be read. The callback's
    // message passes on as it stands, while a reading error gets the journal's path and
    // NothingChanged around it.
    bool stopped = false;
    JournalAreaSink sink;
    sink.runId = plan.run.id;
    sink.visit = [&](const JournalArea& area, std::string* error) {
        if (each(area, index++, error)) {
            return true;
        }
        stopped = true;
        return false;
    };
    JournalReading reading;
    reading.sink = &sink;
    std::string error;
    if (ReadJournal(&reading, &error)) {
        return true;
    }
    *why = stopped ? error : DosHostPath(JournalFileName) + ": " + error + NothingChanged;
    return false;
}

// The journal's last run not taken back, or Nothing.
UndoVerdict ChooseRun(UndoPlan* plan, std::string* why) {
    const std::string journalHost = DosHostPath(JournalFileName);
    struct stat info;
    if (journalHost.empty() || HostPathStatus(journalHost.c_str(), &info, true) != 0) {
        *why = std::string("no run to take back: there is no ") + JournalFileName +
               " in the current directory";
        return UndoVerdict::Nothing;
    }
    // The sink has neither a run id nor a visitor here, as this pass is after the list of runs and
    // the lines left out, not the areas.
    JournalAreaSink countOnly;
    JournalReading reading;
    reading.sink = &countOnly;
    std::string error;
    if (!ReadJournal(&reading, &error)) {
        *why = journalHost + ": " + error + NothingChanged;
        return UndoVerdict::Refused;
    }
    const std::vector<JournalRun>& runs = reading.runs;
    // Lines left out refuse the undo only if no run is found below; otherwise they go along in the
    // plan and the choice stands.
    plan->skipped = reading.skipped;
    // Counts down with i one above the index, since a size_t cannot go below zero. With three
    // runs, the last undone, i = 3 is passed over and i = 2 picks runs[1]; the inner loop then
    // starts at runs[0].
    for (size_t i = runs.size(); i > 0; --i) {
        if (!runs[i - 1].undone) {
            plan->run = runs[i - 1];
            // The next older run not undone serves only the report: DescribeUndo names it when the
            // chosen run added no areas.
            for (size_t j = i - 1; j > 0; --j) {
                if (!runs[j - 1].undone) {
                    plan->earlier = runs[j - 1];
                    break;
                }
            }
            return UndoVerdict::Ready;
        }
    }
    if (!plan->skipped.empty()) {
        // A line left out may be the run line of a run that is not taken back.
        *why = "no run to take back that " + std::string(JournalFileName) + " shows whole, and " +
               JournalSkipText(plan->skipped.back()) + NothingChanged;
        return UndoVerdict::Refused;
    }
    *why = std::string("no run to take back: every run in ") + JournalFileName +
           " is taken back already";
    return UndoVerdict::Nothing;
}

// The run's MAREAS.DAT must be the one the configuration leads to.
bool SameAreasFile(const UndoPlan& plan, std::string* why) {
    // Compares device and inode instead of path text, so two spellings that lead to one file
    // agree, and a file put in its place under the same name does not pass for another.
    struct stat journalled;
    struct stat configured;
    if (HostPathStatus(plan.run.areasHost.c_str(), &journalled, true) != 0) {
        // Saved first, because building the message may allocate memory and change errno.
        const int error = errno;
        *why = "the run added its areas to " + plan.run.areasHost + ", which is not there now (" +
               Reason(error) + "); the configuration leads to " + plan.areasHost + NothingChanged;
        return false;
    }
    if (HostPathStatus(plan.areasHost.c_str(), &configured, true) != 0) {
        const int error = errno;
        *why = plan.areasHost + ": " + Reason(error) + NothingChanged;
        return false;
    }
    if (journalled.st_dev != configured.st_dev || journalled.st_ino != configured.st_ino) {
        *why = "the run added its areas to " + plan.run.areasHost +
               ", but the configuration leads to " + plan.areasHost + NothingChanged;
        return false;
    }
    return true;
}

// MAREAS.DAT open for reading while the plan is checked.
struct AreasReader {
    // Passed to the Host calls beside the descriptor and named in the error messages.
    std::string host;
    // The struct does not close it: whoever opened the file does, on failure as well.
    int fd = -1;
};

// Positions count from 1, so record 1 lies at offset 0 and record 3 at two record lengths;
// position must not be 0, as position - 1 would wrap. Every failure text ends in NothingChanged,
// which ReadRecordAtFd depends on.
bool ReadRecordAt(const AreasReader& areas, size_t position, MessageAreaRecord* record,
                  std::string* why) {
    const off_t offset = static_cast<off_t>(position - 1) * RecordBytes;
    auto* bytes = reinterpret_cast<char*>(record);
    size_t done = 0;
    if (HostSeek(areas.fd, areas.host.c_str(), offset, SEEK_SET) != offset) {
        *why = "cannot read " + areas.host + ": " + Reason(errno) + NothingChanged;
        return false;
    }
    // A read may return fewer bytes than asked for, so it goes on until the record is full.
    while (done < sizeof *record) {
        const ssize_t got =
            HostRead(areas.fd, areas.host.c_str(), bytes + done, sizeof *record - done);
        // An interrupted read got nothing; it is tried again with done unchanged.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes means the file ends inside or before this record. errno says nothing then, so
        // the message has its own words for it.
        if (got <= 0) {
            *why = "cannot read record " + std::to_string(position) + " of " + areas.host + ": " +
                   (got == 0 ? std::string("the file ends") : Reason(errno)) + NothingChanged;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// ToZeroTerminated works on the array it is given, so a copy is converted and the caller's record
// keeps the bytes it was read with, which SameTemplate and CutRecords need.
std::string BaseNameIn(const MessageAreaRecord& record) {
    MessageAreaRecord copy = record;
    ToZeroTerminated(copy.baseName, sizeof copy.baseName);
    return copy.baseName;
}

// The two records hold the same bytes but for what the run stamps into each
// area's record: its description, base name, creation time and number.
bool SameTemplate(const MessageAreaRecord& a, const MessageAreaRecord& b) {
    MessageAreaRecord left = a;
    MessageAreaRecord right = b;
    // Zeroing the four fields in both copies makes them equal there, so that one memcmp over the
    // whole record compares just the rest.
    for (MessageAreaRecord* record : {&left, &right}) {
        std::memset(record->description, 0, sizeof record->description);
        std::memset(record->baseName, 0, sizeof record->baseName);
        record->creationTime = 0;
        record->sequenceNumber = 0;
    }
    return std::memcmp(&left, &right, sizeof left) == 0;
}

std::string Damaged(const std::string& host, long size) {
    return host + " is damaged: its " + std::to_string(size) + " bytes are not a whole number of " +
           std::to_string(MessageAreaRecordSize) + "-byte records" + NothingChanged;
}

// The number the record after the journalled ones gets; false when there is
// nothing to tell it by.
bool NextSequence(const AreasReader& areas, const JournalRun& run, size_t first,
                  uint32_t* sequence, std::string* why) {
    // With area lines the journal itself knows the last number: after 40 the next record must
    // carry 41.
    if (run.areaCount > 0) {
        *sequence = run.lastSequence + 1;
        return true;
    }
    // With no area lines the number comes from the last record before the run. If first is 1 the
    // areas file was empty then, and there is no number to count on from.
    MessageAreaRecord before;
    if (first <= 1 || !ReadRecordAt(areas, first - 1, &before, why)) {
        return false;
    }
    *sequence = before.sequenceNumber + 1;
    return true;
}

// The record after the journalled ones is the one a killed run was adding:
// the next number, made since the run started, and the run's template bytes.
bool TheRunsOwn(const JournalRun& run, const MessageAreaRecord& record, uint32_t expected,
                const MessageAreaRecord* reference) {
    // The && order matters: started is compared only after JournalTimeSeconds has filled it, and
    // reference is dereferenced only after the null test. A null reference, meaning no journalled
    // record to compare with, gives false.
    int64_t started = 0;
    return !run.ended && record.sequenceNumber == expected &&
           JournalTimeSeconds(run.started, &started) &&
           static_cast<int64_t>(record.creationTime) >= started && reference != nullptr &&
           SameTemplate(record, *reference);
}

// The records as the check goes through them.
struct RecordCheck {
    AreasReader areas;
    // Counted from 1, as ReadRecordAt takes it.
    size_t first = 0;  // the first record after the run's start
    size_t after = 0;  // the whole records from there
    // The whole records in the file, and so also the position of the last one.
    size_t total = 0;
    // Stays 0 for a fresh undo, where the journalled count is the measure instead.
    size_t planned = 0;  // resumed: the records the plan takes back
    // Read by CheckFrame only when a whole record follows the run's start; otherwise it stays all
    // zero and there is no record to compare it with.
    MessageAreaRecord reference{};  // the record at first
    // Filled by CheckAreas one area line at a time, then completed and sorted by CheckRecordsAfter
    // before it is searched.
    std::vector<uint32_t> sequences;  // resumed: the run's numbers
};

// MAREAS.DAT around the run's records: its size before the run within the
// file, as many records as the run left (or, resumed, as the plan takes back
// at most), part of a record only where a killed run was writing one.
bool CheckFrame(UndoPlan* plan, RecordCheck* check, std::string* why) {
    // Splits the file into what was there before, whole records after that, and a rest. With 5
    // records before, 3 added and 10 bytes of a fourth, fragment is 10, first is 6, after is 3 and
    // total is 8.
    const JournalRun& run = plan->run;
    const std::string& file = plan->areasHost;
    const long before = run.areasSizeBefore;
    const long fragment = plan->sizeNow % RecordBytes;
    const long whole = plan->sizeNow - fragment;
    if (before % RecordBytes != 0 || before > whole) {
        *why = std::string(JournalFileName) + " says " + AreasFileName + " held " +
               std::to_string(before) + " bytes before the run, not a whole number of " +
               std::to_string(MessageAreaRecordSize) + "-byte records within its " +
               std::to_string(plan->sizeNow) + NothingChanged;
        return false;
    }
    check->first = static_cast<size_t>(before / RecordBytes) + 1;
    check->after = static_cast<size_t>((whole - before) / RecordBytes);
    check->total = check->first - 1 + check->after;
    const size_t journalled = run.areaCount;
    // A fresh undo needs at least the journalled records. One record more is not refused here:
    // CheckRecordsAfter judges whose it is.
    if (!plan->resumed && check->after < journalled) {
        *why = file + " holds " + std::to_string(check->total) + " records, fewer than the " +
               std::to_string(check->first - 1 + journalled) +
               " the run left: records were removed since" + NothingChanged;
        return false;
    }
    // The number the undoing line was written with. It can only be the journalled count or one
    // more, for the record that got no area line. Fewer records than planned are fine, as the
    // stopped undo may have cut the file already.
    check->planned = static_cast<size_t>(plan->resumed ? run.plannedRecords : 0);
    if (plan->resumed && (check->planned < journalled || check->planned > journalled + 1 ||
                          check->after > check->planned)) {
        *why = std::string(JournalFileName) + ": the undoing line of the run plans " +
               std::to_string(check->planned) + " records where the run journalled " +
               std::to_string(journalled) + " and " + file + " holds " +
               std::to_string(check->after) + " after the run's start" + NothingChanged;
        return false;
    }
    // A killed run may have been stopped inside the write of the record after
    // its journalled ones; nothing else leaves part of a record.
    const size_t wholeRun = plan->resumed ? check->planned : journalled;
    // With 3 journalled records, a fresh undo accepts a fragment only if exactly 3 whole records
    // stand before it, and only if the run wrote no end line. Anywhere else the rest cannot be the
    // run's interrupted write.
    if (fragment != 0 && (run.ended || check->after != wholeRun)) {
        *why = Damaged(file, plan->sizeNow);
        return false;
    }
    // Kept for the report alone. CutRecords needs no step of its own for these bytes, as they lie
    // beyond the size it truncates to.
    plan->tornBytes = fragment;
    // The read is skipped when no record follows the run's start, since first would then lie past
    // the end.
    return check->after == 0 || ReadRecordAt(check->areas, check->first, &check->reference, why);
}

// The record of the journalled area at index is the run's: its number, its
// base name and the template's bytes.
bool CheckRecordOf(const RecordCheck& check, const JournalArea& area, size_t index,
                   const std::string& file, std::string* why) {
    // Called only for a fresh undo, where CheckFrame has made sure that a record exists for each
    // journalled area. At index 0 the record is the reference itself, so there only the number and
    // the base name can differ.
    const size_t position = check.first + index;
    MessageAreaRecord record;
    if (!ReadRecordAt(check.areas, position, &record, why)) {
        return false;
    }
    const std::string baseName = BaseNameIn(record);
    if (record.sequenceNumber != area.sequence || area.baseName != baseName ||
        !SameTemplate(record, check.reference)) {
        *why = RecordText(position, record.sequenceNumber, baseName) + " of " + file +
               " is not the run's area there (sequence " + std::to_string(area.sequence) +
               ", base " + area.baseName + ")" + NothingChanged;
        return false;
    }
    return true;
}

// After the journalled records: for a fresh undo at most the one record a
// killed run was adding; resumed, any of the run's records (kept ones may
// stand twice part-way through moving them down).
bool CheckRecordsAfter(UndoPlan* plan, RecordCheck* check, std::string* why) {
    const JournalRun& run = plan->run;
    const std::string& file = plan->areasHost;
    const size_t journalled = run.areaCount;
    // Why the number is unknown is not reported, hence ignored; only whether it is known matters.
    // A fresh undo that meets a further record with no known number refuses it below.
    uint32_t expected = 0;
    std::string ignored;
    const bool knowExpected = NextSequence(check->areas, run, check->first, &expected, &ignored);
    if (plan->resumed) {
        // One more planned than journalled means that the stopped undo had accepted an
        // unjournalled record. It is rebuilt from its number and place, as the cut may already
        // have taken the record itself.
        if (check->planned > journalled && knowExpected) {
            check->sequences.push_back(expected);
            plan->unjournalled = true;
            plan->extra = UndoRecord{check->first + journalled, expected, std::string(), false};
        }
        // binary_search below needs ascending order.
        std::sort(check->sequences.begin(), check->sequences.end());
        // Each record only has to carry one of the run's numbers, not the one belonging to its
        // place. With run records 6, 7 and 8 and record 7 kept, a stop after the move leaves the
        // same record at both 6 and 7. If the file is cut to its old size, the loop does not run.
        for (size_t position = check->first; position <= check->total; ++position) {
            MessageAreaRecord record;
            if (!ReadRecordAt(check->areas, position, &record, why)) {
                return false;
            }
            const uint32_t sequence = record.sequenceNumber;
            if (!std::binary_search(check->sequences.begin(), check->sequences.end(), sequence) ||
                !SameTemplate(record, check->reference)) {
                *why = RecordText(position, sequence, BaseNameIn(record)) + " of " + file +
                       " is none of the run's records" + NothingChanged;
                return false;
            }
            // Kept records move only to lower places and the unjournalled one is never kept, so
            // this place is not written over. If it is cut off already, the base name stays empty
            // and FindLeftInPlace looks for nothing.
            if (plan->unjournalled && position == plan->extra.position) {
                plan->extra.baseName = BaseNameIn(record);
            }
        }
        return true;
    }
    // The place right after the journalled records: with first 6 and 3 area lines it is 9. If the
    // file ends before it, no record was added without a line.
    const size_t next = check->first + journalled;
    if (next > check->total) {
        return true;
    }
    // A run is stopped between a record's append and its area line only when
    // it never wrote an end line; then at most that one record follows,
    // stamped from the run's template.
    MessageAreaRecord record;
    if (!ReadRecordAt(check->areas, next, &record, why)) {
        return false;
    }
    // Without a journalled record, first is the very record in question, and comparing it with
    // itself would prove nothing; null makes TheRunsOwn answer false.
    const MessageAreaRecord* templateRecord = journalled > 0 ? &check->reference : nullptr;
    const std::string baseName = BaseNameIn(record);
    // If next is not the last record, two or more follow, and a run stopped while adding an area
    // leaves one at most.
    if (next != check->total || !knowExpected ||
        !TheRunsOwn(run, record, expected, templateRecord)) {
        *why = RecordText(next, record.sequenceNumber, baseName) + " of " + file +
               " follows the records the run journalled and is not the run's: it was added "
               "after the run, and only a run whose records end " +
               AreasFileName + " can be taken back" + NothingChanged;
        return false;
    }
    plan->unjournalled = true;
    plan->extra = UndoRecord{next, expected, baseName, false};
    return true;
}

// A base name as the run gives one: one to eight bytes, no dot, no path.
bool IsBaseName(const std::string& name) {
    // The limit is the record's field less the one byte that does not hold name text.
    if (name.empty() || name.size() > sizeof(MessageAreaRecord::baseName) - 1) {
        return false;
    }
    // The name is joined to a directory and an extension to make paths, so a dot or separator in
    // it would lead to some other file.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '.' || c == '/' || c == '\\' || IsControlByte(c);
    });
}

// Depends on nothing but the run id and the file name, so an undo run again works out the same
// name and finds what the stopped one moved. %016llx pads with zeros, which keeps the hash part at
// 16 digits.
std::string AsideName(const std::string& runId, const std::string& name) {
    char hash[HashDigits + 1];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(BaseFileHash(runId.data(), runId.size())));
    return AsidePrefix + std::string(hash) + "." + name;
}

std::string LineRefusal(const JournalArea& area, const std::string& problem) {
    return std::string(JournalFileName) + " line " + std::to_string(area.line) + ": " + problem +
           NothingChanged;
}

// The area as undo sees it: its base files in the message base directory
// under the area's base name and its format's extensions, their states not
// yet looked at; false, with the journal line named, for a line that names
// anything else.
bool PlaceOf(const UndoPlan& plan, const JournalArea& area, size_t index, UndoArea* undo,
             std::string* why) {
    // Worked out from the journal instead of from RecordCheck, so that planning, carrying out and
    // describing get the same position: with 5 records before the run, index 2 is record 8.
    const size_t first = static_cast<size_t>(plan.run.areasSizeBefore / RecordBytes) + 1;
    *undo = UndoArea{first + index, area.sequence, area.baseName, {}, {}};
    if (!IsBaseName(area.baseName)) {
        *why = LineRefusal(area, "'" + area.baseName + "' is no base name of an area");
        return false;
    }
    // An area for which the run made no files needs neither a known format nor a base directory,
    // and has nothing more to place.
    if (area.files.empty()) {
        return true;
    }
    const BaseFormatInfo* format = FindBaseFormat(area.format);
    if (format == nullptr) {
        *why = LineRefusal(area, "format '" + area.format + "' is none that zovek creates");
        return false;
    }
    // PlanUndo leaves this empty when the configured directory does not resolve. That refuses the
    // undo only here, where files would have to be found in it.
    if (plan.baseDirectory.empty()) {
        *why = LineRefusal(area, "the run made files in " + area.baseHost +
                                     ", but the message base directory default.dat names "
                                     "cannot be found");
        return false;
    }
    // The spelling on the host, which may differ in letter case from the area's base name; the
    // file names below are built from it.
    const std::string name = NameOf(area.baseHost);
    std::string directory;
    // The directory is compared after resolving, so another path to the same place is accepted,
    // while files in a different directory refuse the undo.
    if (!SameIgnoringCase(name, area.baseName) ||
        HostResolvePath(DirectoryOf(area.baseHost).c_str(), &directory) != 0 ||
        directory != plan.baseDirectory) {
        *why = LineRefusal(area, area.baseHost + " is not base " + area.baseName +
                                     " in the message base directory " + plan.baseDirectory);
        return false;
    }
    // Extensions go in as upper case, so ".abc" and ".ABC" count as one listed twice. Listed
    // twice, a file would be moved aside once and then be missing.
    std::set<std::string> seen;
    for (const BaseFileMade& made : area.files) {
        const bool known = std::any_of(
            format->files, format->files + format->fileCount,
            [&](const BaseFile& file) { return SameIgnoringCase(file.extension, made.extension); });
        if (!known || !seen.insert(AsciiUpperCopy(made.extension)).second) {
            *why = LineRefusal(area, "'" + made.extension + "' is no file of a " + format->title +
                                         " base, or one it lists twice");
            return false;
        }
        const std::string file = name + made.extension;
        // Present is only the starting state: LookAtFiles finds the real one along with the links.
        // DescribeUndo uses the names alone and does not look.
        undo->files.push_back({plan.baseDirectory + "/" + file,
                               plan.baseDirectory + "/" + AsideName(plan.run.id, file),
                               UndoFileState::Present, made, {}, 0});
    }
    return true;
}

// What differs in the file at host from what the run made: "" when nothing.
std::string Difference(const std::string& host, const struct stat& info, const BaseFileMade& made,
                       std::string* why) {
    // The size is compared first, as a differing size settles the matter without reading the file.
    if (info.st_size != static_cast<off_t>(made.size)) {
        return "it holds " + std::to_string(info.st_size) + " bytes, the run made " +
               std::to_string(made.size);
    }
    std::string bytes;
    // A file that cannot be read counts as changed, so its area is kept instead of being removed
    // unchecked.
    if (!ReadHostFile(host, &bytes, why)) {
        return "it cannot be read";
    }
    if (BaseFileHash(bytes.data(), bytes.size()) != made.hash) {
        return "its bytes differ from those the run wrote";
    }
    return std::string();
}

std::string ChangedText(const std::string& host, const std::string& difference,
                        const std::string& baseName) {
    return host + " is not as the run made it: " + difference + " (a message tossed into base " +
           baseName + " changes it)";
}

// The other names of the file (status info) in its directory that undo
// removes with it: its name in the other letter case.
void FindLinks(UndoFile* file, const struct stat& info) {
    // A link count of 1 means the file has no name but its own, which spares looking for others
    // and leaves elsewhere at its 0.
    if (info.st_nlink <= 1) {
        return;
    }
    // Taken from the usual name even when the file now lies aside, because the other spellings are
    // those of that name.
    const std::string directory = DirectoryOf(file->host);
    const std::string name = NameOf(file->host);
    for (const std::string& other : {AsciiLowerCopy(name), AsciiUpperCopy(name)}) {
        struct stat otherInfo;
        const std::string path = directory + other;
        // Device and inode must match: on a case-sensitive file system the other spelling may be a
        // separate file, which is not the run's to remove.
        if (other != name && HostPathStatus(path.c_str(), &otherInfo, false) == 0 &&
            otherInfo.st_dev == info.st_dev && otherInfo.st_ino == info.st_ino &&
            std::find(file->links.begin(), file->links.end(), path) == file->links.end()) {
            file->links.push_back(path);
        }
    }
    // The names left after the file's own and those found here: a link count of 3 with one link
    // found gives 3 - 1 - 1 = 1. Undo leaves those names, and the report tells of them.
    file->elsewhere = info.st_nlink - 1 - static_cast<nlink_t>(file->links.size());
}

// Where each file of the area is now (under its name, aside or gone), and,
// with compare, whether it is as the run made it: a base with a changed file
// is kept. A gone file refuses an undo that is not resumed.
bool LookAtFiles(const UndoPlan& plan, UndoArea* area, bool compare, std::string* why) {
    for (UndoFile& file : area->files) {
        struct stat info;
        // Follows the file to where it is now, under its name or aside, so the checks below look
        // at the right one while the messages about changes still give the usual name.
        std::string path = file.host;
        if (HostPathStatus(path.c_str(), &info, false) != 0) {
            // Saved because the second status call overwrites errno, and the message needs the
            // first error.
            const int error = errno;
            if (error == ENOENT && HostPathStatus(file.aside.c_str(), &info, false) == 0) {
                file.state = UndoFileState::Aside;
                path = file.aside;
            } else if (error == ENOENT && plan.resumed) {
                // A file missing under both names was removed by the undo that stopped. It has no
                // links to find and is no sign of a changed base.
                file.state = UndoFileState::Gone;
                continue;
            } else {
                *why = file.host + ", a file of base " + area->baseName + " the run made, " +
                       (error == ENOENT ? std::string("is gone")
                                        : "cannot be read: " + Reason(error)) +
                       NothingChanged;
                return false;
            }
        }
        if (!S_ISREG(info.st_mode)) {
            *why = path + ", a file of base " + area->baseName +
                   " the run made, is not a regular file now" + NothingChanged;
            return false;
        }
        FindLinks(&file, info);
        // The first changed file decides for the whole base, so the rest are not read. An area
        // that already has its reason, from the undo that stopped, has no contents compared.
        if (compare && area->keptWhy.empty()) {
            const std::string difference = Difference(path, info, file.made, why);
            if (!difference.empty()) {
                area->keptWhy = ChangedText(file.host, difference, area->baseName);
            }
        }
    }
    return true;
}

// Asks for the areas that the undoing line of a stopped undo named as kept, which is not the same
// list as plan.kept.
bool KeptInPlan(const UndoPlan& plan, uint32_t sequence) {
    return std::find(plan.run.kept.begin(), plan.run.kept.end(), sequence) != plan.run.kept.end();
}

// Needs plan.kept in ascending order of position. The pointer leads into that vector and no longer
// holds once an area is added.
const UndoArea* FindKept(const UndoPlan& plan, size_t position) {
    const auto found = std::lower_bound(
        plan.kept.begin(), plan.kept.end(), position,
        [](const UndoArea& area, size_t wanted) { return area.position < wanted; });
    return found != plan.kept.end() && found->position == position ? &*found : nullptr;
}

// Inserts at the place that keeps the order by position, which FindKept searches by and CutRecords
// moves records by; appending would break both.
void AddKept(UndoPlan* plan, UndoArea area) {
    const auto place = std::lower_bound(
        plan->kept.begin(), plan->kept.end(), area.position,
        [](const UndoArea& kept, size_t wanted) { return kept.position < wanted; });
    plan->kept.insert(place, std::move(area));
}

// The whole check, one area line at a time: its base name, its record, its
// files' place, where they are and what they hold.
bool CheckAreas(UndoPlan* plan, RecordCheck* check, std::string* why) {
    // Numbers the files across all areas in walk order. DescribeUndo counts the same way, so
    // goneBefore and linked fit its files only while both walks count every file, those of kept
    // areas too.
    size_t fileIndex = 0;
    return ForEachArea(
        *plan,
        [&](const JournalArea& area, size_t index, std::string* error) {
            // In a resumed undo the records may be moved or cut already, so they cannot be matched
            // line by line. Only the numbers are gathered here, for CheckRecordsAfter.
            if (plan->resumed) {
                check->sequences.push_back(area.sequence);
            } else if (!CheckRecordOf(*check, area, index, plan->areasHost, error)) {
                return false;
            }
            UndoArea undo;
            if (!PlaceOf(*plan, area, index, &undo, error)) {
                return false;
            }
            // Set before the files are looked at, so a base the stopped undo decided to keep stays
            // kept even if its files would now compare equal.
            if (plan->resumed && KeptInPlan(*plan, area.sequence)) {
                undo.keptWhy = "its base changed since the run, as the undo that stopped found";
            }
            if (!LookAtFiles(*plan, &undo, true, error)) {
                return false;
            }
            for (const UndoFile& file : undo.files) {
                plan->goneBefore.push_back(file.state == UndoFileState::Gone);
                // Only files with further names are stored, so the list stays short for a run with
                // many areas.
                if (!file.links.empty() || file.elsewhere != 0) {
                    plan->linked.emplace_back(fileIndex, file);
                }
                ++fileIndex;
            }
            plan->fileCount = fileIndex;
            if (!undo.keptWhy.empty()) {
                // Positions rise with the index, so appending leaves the list sorted.
                plan->kept.push_back(std::move(undo));
            }
            return true;
        },
        why);
}

// Used for the undoing line and again for the undone line. The second list may be longer, as
// CarryOutUndo can find changed bases while removing them.
std::vector<uint32_t> KeptSequences(const UndoPlan& plan) {
    std::vector<uint32_t> kept;
    for (const UndoArea& area : plan.kept) {
        kept.push_back(area.sequence);
    }
    return kept;
}

// The files an unjournalled area may have: its base name with the extension
// of any format, ASCII case ignored.
void FindLeftInPlace(const UndoSetting& setting, UndoPlan* plan) {
    if (!plan->unjournalled || plan->extra.baseName.empty()) {
        return;  // no need to list a directory that may hold millions of files
    }
    std::string directory = setting.baseHostDirectory;
    std::string resolved;
    // If the path does not resolve it is used as configured; the list is only for the report, so
    // this is no reason to refuse.
    if (!directory.empty() && HostResolvePath(directory.c_str(), &resolved) == 0) {
        directory = resolved;
    }
    if (directory.empty()) {
        return;
    }
    if (directory.back() != '/') {
        directory += '/';
    }
    const std::vector<std::string> names = DirectoryNames(directory);
    std::set<std::string> seen;
    // The unjournalled record has no area line to name its format, so the extensions of all
    // formats are tried.
    for (const BaseFormatInfo& format : BaseFormats) {
        for (size_t i = 0; i < format.fileCount; ++i) {
            const std::string name =
                CaseBlindPick(names, plan->extra.baseName + format.files[i].extension);
            // Formats may share an extension; seen keeps a file from being listed once for each of
            // them.
            if (!name.empty() && seen.insert(name).second) {
                plan->leftInPlace.push_back(directory + name);
            }
        }
    }
}

bool IndexChangedSince(const UndoPlan& plan) {
    const std::string directory = DirectoryOf(plan.areasHost);
    const std::string name = CaseBlindPick(DirectoryNames(directory), AreaIndexFileName);
    struct stat info;
    if (name.empty() || HostPathStatus((directory + name).c_str(), &info, true) != 0) {
        return false;
    }
    int64_t started = 0;
    if (!JournalTimeSeconds(plan.run.started, &started)) {
        return true;  // cannot tell: better a reminder too many
    }
    // A start of 100 s and an index changed at 100.2 s gives true, at 99.9 s false. An equal time
    // counts as changed, leaning towards the reminder.
    return NanosecondsOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec) >= NanosecondsOf(started);
}

// Flush a file or directory to stable storage.
bool Flush(const std::string& host, int flags, int* error) {
    const int fd = HostOpen(host.c_str(), flags | O_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    // errno is taken before HostClose, which may change it; the value means something only when
    // the flush failed.
    const bool flushed = HostFlushFile(fd, host.c_str()) == 0;
    *error = errno;
    HostClose(fd, host.c_str());
    return flushed;
}

// True only when the line is appended and DosCommitWrites has succeeded as well. CarryOutUndo
// touches no file or record before it has this answer for the undoing line.
bool NoteInJournal(const JournalLine& line, FileFailure* failure) {
    if (!JournalAppend(line, failure)) {
        return false;
    }
    if (DosCommitWrites() != 0) {
        const int error = errno;
        *failure = FileFailure{
            .dosPath = JournalFileName, .hostPath = DosHostPath(JournalFileName), .error = error};
        return false;
    }
    return true;
}

// Puts back under their names the files of a base that were moved aside.
bool PutBack(const std::vector<UndoFile>& files, std::vector<UndoFileState>* states,
             std::string* why) {
    // Files not aside are left alone, so this may be repeated after a stop part-way: those already
    // back are then found Present and passed over.
    for (size_t i = 0; i < files.size(); ++i) {
        if ((*states)[i] != UndoFileState::Aside) {
            continue;
        }
        if (HostRename(files[i].aside.c_str(), files[i].host.c_str()) != 0) {
            *why = "cannot put " + files[i].aside + " back as " + files[i].host + ": " +
                   Reason(errno) + RunAgain;
            return false;
        }
        (*states)[i] = UndoFileState::Present;
    }
    return true;
}

// Removes the base of an area that goes: every file moved aside, checked
// again there, and only then removed with its links. A file that changed in
// between goes back to its name with the rest, and the area is kept.
bool RemoveBase(UndoArea* area, std::string* why) {
    // Works on a copy of the states, changed after each rename or removal, so PutBack knows
    // exactly which files are aside at that moment.
    std::vector<UndoFileState> states;
    for (const UndoFile& file : area->files) {
        states.push_back(file.state);
    }
    for (size_t i = 0; i < area->files.size(); ++i) {
        const UndoFile& file = area->files[i];
        struct stat info;
        // A file already aside from an undo that stopped, or gone, has nothing to be moved.
        if (states[i] != UndoFileState::Present) {
            continue;
        }
        // rename would silently replace whatever has the aside name, so a file standing there
        // stops the undo.
        if (HostPathStatus(file.aside.c_str(), &info, false) == 0) {
            *why = file.aside + " is in the way of the removal of " + file.host + RunAgain;
            return false;
        }
        if (HostRename(file.host.c_str(), file.aside.c_str()) != 0) {
            *why = "cannot move " + file.host + " aside to remove it: " + Reason(errno) + RunAgain;
            return false;
        }
        states[i] = UndoFileState::Aside;
    }
    // The check is made under the aside name, where a program opening the base by its usual name
    // no longer finds the file. What was written between the plan and the move still shows here.
    for (size_t i = 0; i < area->files.size(); ++i) {
        const UndoFile& file = area->files[i];
        struct stat info;
        if (states[i] != UndoFileState::Aside) {
            continue;
        }
        // Holds when the file is missing or of another kind, as Difference is then not called.
        std::string difference = "it is not a regular file now";
        if (HostPathStatus(file.aside.c_str(), &info, false) == 0 && S_ISREG(info.st_mode)) {
            difference = Difference(file.aside, info, file.made, why);
        }
        // Keeping the area is no failure: once the files are back the result is true, and keptWhy
        // tells CarryOutUndo that the area stays.
        if (!difference.empty()) {
            area->keptWhy = ChangedText(file.host, difference, area->baseName) +
                            ", found as undo went to remove it";
            return PutBack(area->files, &states, why);
        }
    }
    // Removal starts only after all the base's files have passed the check, since from here on
    // nothing can be put back.
    for (size_t i = 0; i < area->files.size(); ++i) {
        const UndoFile& file = area->files[i];
        if (states[i] != UndoFileState::Aside) {
            continue;
        }
        struct stat aside;
        struct stat link;
        // Each link is matched with the aside file again right before its removal, as the name may
        // belong to another file by now. This is also why the aside file goes last: without it
        // there is nothing to match, and after a stop it still leads to the links.
        for (const std::string& name : file.links) {
            if (HostPathStatus(file.aside.c_str(), &aside, false) == 0 &&
                HostPathStatus(name.c_str(), &link, false) == 0 && link.st_ino == aside.st_ino &&
                link.st_dev == aside.st_dev && HostUnlink(name.c_str()) != 0 && errno != ENOENT) {
                *why = "cannot remove " + name + ": " + Reason(errno) + RunAgain;
                return false;
            }
        }
        // A file that is already missing is the result wanted, so ENOENT is no error.
        if (HostUnlink(file.aside.c_str()) != 0 && errno != ENOENT) {
            *why = "cannot remove " + file.host + " (moved aside as " + file.aside +
                   "): " + Reason(errno) + RunAgain;
            return false;
        }
        states[i] = UndoFileState::Gone;
    }
    return true;
}

bool ReadRecordAtFd(int fd, const std::string& host, size_t position, MessageAreaRecord* record,
                    std::string* why) {
    const AreasReader reader{host, fd};
    if (ReadRecordAt(reader, position, record, why)) {
        return true;
    }
    // Relies on ReadRecordAt ending each of its failures with NothingChanged; cutting a fixed
    // length off any other text would damage it.
    why->erase(why->size() - std::strlen(NothingChanged));
    *why += RunAgain;
    return false;
}

// MAREAS.DAT cut back to its size before the run and the kept areas'
// records: those are moved down, in their order, over the run's others.
// Carried out again after a stop, it finds the records moved already.
bool CutRecords(const UndoPlan& plan, std::string* why) {
    const char* areas = plan.areasHost.c_str();
    const long before = plan.run.areasSizeBefore;
    const size_t first = static_cast<size_t>(before / RecordBytes) + 1;
    // With 5 records before the run and run records 6 to 9, of which 7 and 9 are kept, 7 moves to
    // 6 and 9 to 7, and the file is cut to 7 records.
    const long target = before + RecordBytes * static_cast<long>(plan.kept.size());
    const int fd = HostOpen(areas, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        *why = "cannot open " + plan.areasHost + " to cut it back: " + Reason(errno) + RunAgain;
        return false;
    }
    bool changed = false;
    // Kept areas come in rising position and take rising slots from first, so a destination never
    // lies above its source, and no kept record is written over before it has been moved.
    size_t slot = first;
    for (const UndoArea& area : plan.kept) {
        const size_t destination = slot++;
        MessageAreaRecord record;
        // Nothing to do if the record is in its place, or if an earlier undo moved it there, told
        // by its number. The size test comes first so that no record past the end is read.
        if (destination == area.position ||
            (static_cast<long>(destination) * RecordBytes <= plan.sizeNow &&
             ReadRecordAt({plan.areasHost, fd}, destination, &record, why) &&
             record.sequenceNumber == area.sequence)) {
            continue;
        }
        if (!ReadRecordAtFd(fd, plan.areasHost, area.position, &record, why)) {
            HostClose(fd, areas);
            return false;
        }
        const off_t offset = static_cast<off_t>(destination - 1) * RecordBytes;
        // If the source does not hold the expected number, the && and || order skips the seek and
        // the write, so a wrong record is never copied. errno means something only when the number
        // was right.
        if (record.sequenceNumber != area.sequence ||
            HostSeek(fd, areas, offset, SEEK_SET) != offset ||
            !HostWriteAll(fd, areas, &record, sizeof record)) {
            const int error = errno;
            HostClose(fd, areas);
            *why = "cannot move the record of kept area " + area.baseName + " down to record " +
                   std::to_string(destination) + " of " + plan.areasHost + ": " +
                   (record.sequenceNumber != area.sequence ? std::string("it is not there")
                                                           : Reason(error)) +
                   RunAgain;
            return false;
        }
        changed = true;
    }
    // Truncates only downwards; a file already cut to target by a stopped undo is left as it is.
    // The cut takes off the unjournalled record and any torn bytes too.
    if (plan.sizeNow > target) {
        if (HostTruncate(fd, areas, target) != 0) {
            const int error = errno;
            HostClose(fd, areas);
            *why = "cannot cut " + plan.areasHost + " back to " + std::to_string(target) +
                   " bytes: " + Reason(error) + RunAgain;
            return false;
        }
        changed = true;
    }
    const bool flushed = !changed || HostFlushFile(fd, areas) == 0;
    // Taken before HostClose, which may change errno.
    const int error = errno;
    HostClose(fd, areas);
    if (!flushed) {
        *why = "cannot flush " + plan.areasHost + " to disk after cutting it back to " +
               std::to_string(target) + " bytes: " + Reason(error) + RunAgain;
        return false;
    }
    return true;
}

}  // namespace

UndoVerdict PlanUndo(const UndoSetting& setting, UndoPlan* plan, std::string* why) {
    plan->areasHost = setting.areasHost;
    // Taken before the journal and the records are read, and not given up in this function, since
    // the plan's size and positions hold only while nothing else changes the areas file.
    if (DosHoldExclusive(setting.areasHost.c_str()) != 0) {
        const FileFailure failure = DosLastOpenFailure();
        *why = "cannot hold Telegard areas file " + setting.areasHost + ": " +
               FileFailureReason(failure) +
               (failure.error == EWOULDBLOCK ? " (is zovek running?)" : "") + NothingChanged;
        return UndoVerdict::Refused;
    }
    const UndoVerdict chosen = ChooseRun(plan, why);
    if (chosen != UndoVerdict::Ready) {
        return chosen;
    }
    // The chosen run has an undoing line but is not marked undone, so an earlier undo stopped
    // part-way. The checks then allow for files gone and records moved or cut.
    plan->resumed = plan->run.undoing;
    // A directory that does not resolve is no refusal yet: PlaceOf refuses only if some area's
    // files have to be found in it.
    if (!setting.baseHostDirectory.empty() &&
        HostResolvePath(setting.baseHostDirectory.c_str(), &plan->baseDirectory) != 0) {
        plan->baseDirectory.clear();
    }
    // A quick pass over the names alone, so a bad line refuses the undo before any record is read
    // or file hashed. PlaceOf tests the name again, as it works on a fresh reading of the journal.
    if (!ForEachArea(
            *plan,
            [](const JournalArea& area, size_t, std::string* error) {
                if (IsBaseName(area.baseName)) {
                    return true;
                }
                *error = LineRefusal(area, "'" + area.baseName + "' is no base name of an area");
                return false;
            },
            why) ||
        !SameAreasFile(*plan, why)) {
        return UndoVerdict::Refused;
    }
    RecordCheck check;
    check.areas = {setting.areasHost, HostOpen(setting.areasHost.c_str(), O_RDONLY | O_CLOEXEC, 0)};
    struct stat info;
    if (check.areas.fd < 0 || HostFileStatus(check.areas.fd, check.areas.host.c_str(), &info) != 0) {
        *why = "cannot read " + setting.areasHost + ": " + Reason(errno) + NothingChanged;
        // The open may have worked and only the status failed; the descriptor is closed after the
        // message has used errno.
        if (check.areas.fd >= 0) {
            HostClose(check.areas.fd, check.areas.host.c_str());
        }
        return UndoVerdict::Refused;
    }
    plan->sizeNow = static_cast<long>(info.st_size);
    // The order is needed: CheckFrame sets first and the reference record that CheckAreas compares
    // with, and CheckAreas gathers the numbers that CheckRecordsAfter searches.
    const bool checked = CheckFrame(plan, &check, why) && CheckAreas(plan, &check, why) &&
                         CheckRecordsAfter(plan, &check, why);
    HostClose(check.areas.fd, check.areas.host.c_str());
    if (!checked) {
        return UndoVerdict::Refused;
    }
    // Comes after the checks, as only CheckRecordsAfter tells whether there is an unjournalled
    // record and what its base name is.
    FindLeftInPlace(setting, plan);
    plan->remindIndex = IndexChangedSince(*plan);
    return UndoVerdict::Ready;
}

bool CarryOutUndo(UndoPlan* plan, std::string* why) {
    FileFailure failure{};
    // Goes into the undoing line and comes back as plannedRecords when the undo is resumed. Three
    // area lines and one unjournalled record give 4, which CheckFrame accepts as journalled + 1.
    const long records = static_cast<long>(plan->run.areaCount) + (plan->unjournalled ? 1 : 0);
    // A resumed run has its undoing line already. For a fresh one the line must be noted before
    // the first rename, or a stop would leave files missing with nothing in the journal to explain
    // it.
    if (!plan->resumed &&
        !NoteInJournal(UndoingLine(plan->run.id, records, KeptSequences(*plan)), &failure)) {
        *why = std::string("cannot note in ") + JournalFileName +
               " what undo is about to do: " + FileFailureReason(failure) + NothingChanged;
        return false;
    }
    // Set for an area with files even if RemoveBase ended up keeping it, since its files were
    // renamed and back and the directory changed.
    bool removed = false;
    std::vector<UndoArea> newlyKept;
    const bool walked = ForEachArea(
        *plan,
        [&](const JournalArea& area, size_t index, std::string* error) {
            UndoArea undo;
            // Contents are not compared here: RemoveBase does that once the files are aside. This
            // look is for their present states and links.
            if (!PlaceOf(*plan, area, index, &undo, error) ||
                !LookAtFiles(*plan, &undo, false, error)) {
                return false;
            }
            // A kept area may have files that a stopped undo had moved aside; they go back to
            // their names, and nothing of it is removed.
            if (FindKept(*plan, undo.position) != nullptr) {
                std::vector<UndoFileState> states;
                for (const UndoFile& file : undo.files) {
                    states.push_back(file.state);
                }
                return PutBack(undo.files, &states, error);
            }
            if (!RemoveBase(&undo, error)) {
                return false;
            }
            removed = removed || !undo.files.empty();
            if (!undo.keptWhy.empty()) {
                newlyKept.push_back(std::move(undo));
            }
            return true;
        },
        why);
    // Done even when the walk failed, so the plan names the areas found changed. On success it
    // must come before CutRecords, which would otherwise cut their records off.
    for (UndoArea& area : newlyKept) {
        AddKept(plan, std::move(area));
    }
    if (!walked) {
        // The helpers shared with planning end their messages in NothingChanged. That no longer
        // holds once the undoing line is written, so the ending is exchanged.
        if (why->size() >= std::strlen(NothingChanged) &&
            why->compare(why->size() - std::strlen(NothingChanged), std::string::npos,
                         NothingChanged) == 0) {
            why->erase(why->size() - std::strlen(NothingChanged));
            *why += RunAgain;
        }
        return false;
    }
    int error = 0;
    // Flushes the renames and removals in the directory before any record is cut, so the areas
    // file does not get ahead of them on disk.
    if (removed && !Flush(plan->baseDirectory, O_RDONLY | O_DIRECTORY, &error)) {
        *why = "cannot flush directory " + plan->baseDirectory + " to disk: " + Reason(error) +
               RunAgain;
        return false;
    }
    if (!CutRecords(*plan, why)) {
        return false;
    }
    // Written last: until this line is in the journal, ChooseRun picks the run again and the undo
    // resumes. The kept list is built anew, to include areas found changed during removal.
    if (!NoteInJournal(UndoneLine(plan->run.id, DosTime(), KeptSequences(*plan)), &failure)) {
        *why = std::string("cannot note in ") + JournalFileName +
               " that the run is taken back: " + FileFailureReason(failure) + "; " + AreasFileName +
               " is cut back and the files are removed" + RunAgain;
        return false;
    }
    return true;
}

bool DescribeUndo(const UndoPlan& plan, bool dryRun,
                  const std::function<void(const std::string& line)>& line, std::string* why) {
    // Uses the plan and the journal only, not the present state of the disk. sizeNow is still the
    // size found while planning, so the same text fits before and after the cut.
    const JournalRun& run = plan.run;
    line("The run of " + run.started + " on " + run.echolist + " (" +
         (run.ended ? "it ended: " + run.how : std::string("stopped part-way")) + "):");
    const size_t kept = plan.kept.size();
    const size_t records = run.areaCount + (plan.unjournalled ? 1 : 0);
    const long target = run.areasSizeBefore + RecordBytes * static_cast<long>(kept);
    const bool cutting = plan.sizeNow > target;
    // Size and count must both show nothing: torn bytes alone make the size differ, and the cut is
    // then reported below.
    if (records == 0 && plan.sizeNow == run.areasSizeBefore) {
        line("  it added no areas to " + plan.areasHost);
        if (plan.earlier && plan.earlier->areaCount != 0) {
            const JournalRun& earlier = *plan.earlier;
            line("  (the areas are the earlier run's, of " + earlier.started + " on " +
                 earlier.echolist + ", which added " + std::to_string(earlier.areaCount) +
                 (earlier.areaCount == 1 ? " area" : " areas") +
                 ": they stay; run zovekcfg undo again to take them back)");
        }
    } else if (!cutting) {
        line("  " + plan.areasHost + " is cut back (to " + std::to_string(target) +
             " bytes) already");
    } else {
        // The whole plan's count, even if a stopped undo moved some records: 3 area lines and one
        // unjournalled record with one area kept give 3. The unjournalled record is never among
        // the kept.
        const size_t cut = records - kept;
        line(std::string(dryRun ? "Would cut " : "Cut ") + plan.areasHost + " back to " +
             std::to_string(target) + " bytes, taking off " + std::to_string(cut) +
             (cut == 1 ? " record" : " records") + ":");
        if (!ForEachArea(
                plan,
                [&](const JournalArea& area, size_t index, std::string*) {
                    const size_t position =
                        static_cast<size_t>(run.areasSizeBefore / RecordBytes) + 1 + index;
                    // Kept areas are left out by their position at planning time, not by the slot
                    // they move down to.
                    if (FindKept(plan, position) == nullptr) {
                        line("  record " + std::to_string(position) + ", sequence " +
                             std::to_string(area.sequence) + ", base " + area.baseName);
                    }
                    return true;
                },
                why)) {
            return false;
        }
        if (plan.unjournalled) {
            const UndoRecord& record = plan.extra;
            line("  record " + std::to_string(record.position) + ", sequence " +
                 std::to_string(record.sequence) +
                 (record.baseName.empty() ? std::string() : ", base " + record.baseName) +
                 " (not journalled: the run stopped adding it)");
        }
        if (plan.tornBytes != 0) {
            line("  and " + std::to_string(plan.tornBytes) +
                 " bytes of the record the run was writing when it was stopped");
        }
    }
    size_t keptFiles = 0;
    if (kept != 0) {
        line(std::string(dryRun ? "Would keep " : "Kept ") +
             (kept == 1 ? std::string("1 area, its record and its whole base, as its base changed")
                        : std::to_string(kept) +
                              " areas, their records and their whole bases, as each base "
                              "changed") +
             " since the run (an area whose base holds mail stays):");
        for (const UndoArea& area : plan.kept) {
            line("  sequence " + std::to_string(area.sequence) + ", base " + area.baseName + ": " +
                 area.keptWhy);
            keptFiles += area.files.size();
        }
    }
    size_t links = 0;
    for (const auto& [index, file] : plan.linked) {
        links += file.links.size();
    }
    const size_t removed = plan.fileCount - keptFiles + links;
    if (plan.fileCount > keptFiles) {
        line(std::string(dryRun ? "Would remove " : "Removed ") + std::to_string(removed) +
             (removed == 1 ? " file" : " files") + ":");
        size_t fileIndex = 0;
        // Entries are in rising file number, as CheckAreas stored them, so one iterator moving
        // forward beside the walk finds each without a search.
        auto linked = plan.linked.begin();
        if (!ForEachArea(
                plan,
                [&](const JournalArea& area, size_t index, std::string* error) {
                    UndoArea undo;
                    // Only builds the names. The files are not looked at, as after CarryOutUndo
                    // they are no longer there.
                    if (!PlaceOf(plan, area, index, &undo, error)) {
                        return false;
                    }
                    const bool keptArea = FindKept(plan, undo.position) != nullptr;
                    for (const UndoFile& file : undo.files) {
                        // Counted before kept areas are skipped, so the numbers stay those that
                        // CheckAreas gave out.
                        const size_t at = fileIndex++;
                        // Steps past entries belonging to kept areas, which the walk went over
                        // without using them.
                        while (linked != plan.linked.end() && linked->first < at) {
                            ++linked;
                        }
                        if (keptArea) {
                            continue;
                        }
                        std::string text = "  " + file.host;
                        // Tells of the state found while planning: the file was removed by an
                        // earlier undo, not by this one.
                        if (at < plan.goneBefore.size() && plan.goneBefore[at]) {
                            text += " (gone already)";
                        }
                        if (linked == plan.linked.end() || linked->first != at) {
                            line(text);
                            continue;
                        }
                        const UndoFile& names = linked->second;
                        line(text);
                        for (const std::string& link : names.links) {
                            line("  " + link + " (another name of " + NameOf(file.host) + ")");
                        }
                        // Removing a name frees a file's bytes only when it is the last, so the
                        // reader is told that others remain outside undo's reach.
                        if (names.elsewhere != 0) {
                            line("  (" + std::to_string(names.elsewhere) + " more names of " +
                                 NameOf(file.host) + " elsewhere keep its bytes)");
                        }
                    }
                    return true;
                },
                why)) {
            return false;
        }
    }
    if (!plan.leftInPlace.empty()) {
        line("Left in place, as the journal does not prove the run made them (remove them if "
             "they are the run's):");
        for (const std::string& host : plan.leftInPlace) {
            line("  " + host);
        }
    }
    // The dry run is tested first, so that a plan with kept areas does not claim that the run has
    // been taken back.
    line(dryRun       ? "Nothing was changed (--dry-run)."
         : kept != 0 ? "The run is taken back but for the areas kept."
                     : "The run is taken back.");
    return true;
}
