#include "tools/zovekcfg/run_undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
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

constexpr char NothingChanged[] = "; nothing was changed";
constexpr char RunAgain[] = "; run zovekcfg undo again to finish";

std::string Reason(int error) {
    return std::strerror(error);
}

// The base name in a base file's host path: its last component without the
// extension.
std::string BaseNameOf(const std::string& host) {
    std::string name = host.substr(host.find_last_of('/') + 1);
    return name.substr(0, name.find('.'));
}

std::string DirectoryOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? std::string(".") : host.substr(0, slash + 1);
}

MessageAreaRecord RecordAt(const std::string& bytes, size_t position) {
    MessageAreaRecord record;
    std::memcpy(&record, bytes.data() + (position - 1) * MessageAreaRecordSize, sizeof record);
    ToZeroTerminated(record.baseName, sizeof record.baseName);
    return record;
}

std::string RecordText(size_t position, uint32_t sequence, const std::string& baseName) {
    return "record " + std::to_string(position) + " (sequence " + std::to_string(sequence) +
           ", base " + baseName + ")";
}

std::vector<std::string> DirectoryNames(const std::string& directory) {
    std::vector<std::string> names;
    if (HostListDirectory(directory.c_str(), &names) != 0) {
        names.clear();
    }
    return names;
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
    std::string text;
    std::string error;
    if (!ReadHostFile(journalHost, &text, &error)) {
        *why = error + NothingChanged;
        return UndoVerdict::Refused;
    }
    std::vector<JournalRun> runs;
    if (!ParseJournal(text, &runs, &error, &plan->skipped)) {
        *why = journalHost + ": " + error + NothingChanged;
        return UndoVerdict::Refused;
    }
    for (size_t i = runs.size(); i > 0; --i) {
        if (!runs[i - 1].undone) {
            plan->run = runs[i - 1];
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
    struct stat journalled;
    struct stat configured;
    if (HostPathStatus(plan.run.areasHost.c_str(), &journalled, true) != 0) {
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

// MAREAS.DAT ends with the run's records: those the journal lists and, for a
// run that was stopped part-way, the one it was adding.
bool CheckRecords(const std::string& bytes, UndoPlan* plan, std::string* why) {
    const JournalRun& run = plan->run;
    const std::string& file = plan->areasHost;
    const long before = run.areasSizeBefore;
    const long recordSize = static_cast<long>(MessageAreaRecordSize);
    plan->sizeNow = static_cast<long>(bytes.size());
    if (before % recordSize != 0) {
        *why = std::string(JournalFileName) + " says " + AreasFileName + " held " +
               std::to_string(before) + " bytes before the run, not a whole number of " +
               std::to_string(MessageAreaRecordSize) + "-byte records" + NothingChanged;
        return false;
    }
    const long journalledEnd = before + recordSize * static_cast<long>(run.areas.size());
    const long fragment = plan->sizeNow % recordSize;
    // A killed run may have been stopped inside the write of the record after
    // its journalled ones; nothing else leaves part of a record.
    if (fragment != 0 && (run.ended || plan->sizeNow - fragment != journalledEnd)) {
        *why = file + " is damaged: its " + std::to_string(plan->sizeNow) +
               " bytes are not a whole number of " + std::to_string(MessageAreaRecordSize) +
               "-byte records" + NothingChanged;
        return false;
    }
    plan->tornBytes = fragment;
    if (plan->sizeNow == before) {
        plan->alreadyCut = true;  // by an undo that stopped after its cut
        return true;
    }
    if (plan->sizeNow < journalledEnd) {
        *why = file + " holds " + std::to_string(plan->sizeNow / recordSize) +
               " records, fewer than the " + std::to_string(journalledEnd / recordSize) +
               " the run left: records were removed since" + NothingChanged;
        return false;
    }
    const size_t first = static_cast<size_t>(before / recordSize) + 1;
    for (size_t i = 0; i < run.areas.size(); ++i) {
        const JournalArea& area = run.areas[i];
        const MessageAreaRecord record = RecordAt(bytes, first + i);
        if (record.sequenceNumber != area.sequence || area.baseName != record.baseName) {
            *why = RecordText(first + i, record.sequenceNumber, record.baseName) + " of " + file +
                   " is not the run's area there (sequence " + std::to_string(area.sequence) +
                   ", base " + area.baseName + ")" + NothingChanged;
            return false;
        }
        plan->records.push_back({first + i, area.sequence, area.baseName, true});
    }
    const size_t total = static_cast<size_t>(plan->sizeNow / recordSize);
    const size_t next = first + run.areas.size();
    if (next > total || plan->tornBytes != 0) {
        return true;
    }
    // A run is stopped between a record's append and its area line only
    // when it never wrote an end line; then at most that one record follows,
    // with the next sequence number, made since the run started.
    const MessageAreaRecord record = RecordAt(bytes, next);
    uint32_t expected = 1;
    if (!run.areas.empty()) {
        expected = run.areas.back().sequence + 1;
    } else if (first > 1) {
        expected = RecordAt(bytes, first - 1).sequenceNumber + 1;
    }
    int64_t started = 0;
    const bool theRunsOwn = !run.ended && next == total && record.sequenceNumber == expected &&
                            JournalTimeSeconds(run.started, &started) &&
                            static_cast<int64_t>(record.creationTime) >= started;
    if (!theRunsOwn) {
        *why = RecordText(next, record.sequenceNumber, record.baseName) + " of " + file +
               " follows the records the run journalled and is not the run's: it was added "
               "after the run, and only a run whose records end " +
               AreasFileName + " can be taken back" + NothingChanged;
        return false;
    }
    plan->records.push_back({next, record.sequenceNumber, record.baseName, false});
    return true;
}

// The file host (its status in info) holds exactly the bytes the run made.
bool AsTheRunMadeIt(const std::string& host, const struct stat& info, const BaseFileMade& made,
                    const std::string& baseName, std::string* why) {
    const bool sameSize = info.st_size == static_cast<off_t>(made.size);
    std::string bytes;
    if (sameSize && !ReadHostFile(host, &bytes, why)) {
        return false;
    }
    if (!sameSize || BaseFileHash(bytes.data(), bytes.size()) != made.hash) {
        *why = host + " is not as the run made it: " +
               (sameSize ? std::string("its bytes differ from those the run wrote")
                         : "it holds " + std::to_string(info.st_size) + " bytes, the run made " +
                               std::to_string(made.size)) +
               " (a message tossed into base " + baseName + " changes it)";
        return false;
    }
    return true;
}

// Every file the run made is as it made it (or, after the cut, gone).
bool CheckFiles(UndoPlan* plan, std::string* why) {
    for (const JournalArea& area : plan->run.areas) {
        for (const BaseFileMade& made : area.files) {
            const std::string host = area.baseHost + made.extension;
            struct stat info;
            if (HostPathStatus(host.c_str(), &info, false) != 0) {
                const int error = errno;
                if (error == ENOENT && plan->alreadyCut) {
                    plan->files.push_back({host, false, made});
                    continue;
                }
                *why = host + ", a file of base " + area.baseName + " the run made, " +
                       (error == ENOENT ? std::string("is gone")
                                        : "cannot be read: " + Reason(error)) +
                       NothingChanged;
                return false;
            }
            if (!S_ISREG(info.st_mode)) {
                *why = host + ", a file of base " + area.baseName +
                       " the run made, is not a regular file now" + NothingChanged;
                return false;
            }
            if (!AsTheRunMadeIt(host, info, made, area.baseName, why)) {
                *why += NothingChanged;
                return false;
            }
            plan->files.push_back({host, true, made});
        }
    }
    return true;
}

// The files an unjournalled area may have: its base name with the extension
// of any format, ASCII case ignored.
void FindLeftInPlace(const UndoSetting& setting, UndoPlan* plan) {
    std::string directory = plan->run.areas.empty() ? setting.baseHostDirectory
                                                    : DirectoryOf(plan->run.areas.front().baseHost);
    if (directory.empty()) {
        return;
    }
    if (directory.back() != '/') {
        directory += '/';
    }
    const std::vector<std::string> names = DirectoryNames(directory);
    std::set<std::string> seen;
    for (const UndoRecord& record : plan->records) {
        if (record.journalled) {
            continue;
        }
        for (const BaseFormatInfo& format : BaseFormats) {
            for (size_t i = 0; i < format.fileCount; ++i) {
                const std::string name =
                    CaseBlindPick(names, record.baseName + format.files[i].extension);
                if (!name.empty() && seen.insert(name).second) {
                    plan->leftInPlace.push_back(directory + name);
                }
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
    return NanosecondsOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec) >= NanosecondsOf(started);
}

// Flush a file or directory to stable storage.
bool Flush(const std::string& host, int flags, int* error) {
    const int fd = HostOpen(host.c_str(), flags | O_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    const bool flushed = HostFlushFile(fd, host.c_str()) == 0;
    *error = errno;
    HostClose(fd, host.c_str());
    return flushed;
}

}  // namespace

UndoVerdict PlanUndo(const UndoSetting& setting, UndoPlan* plan, std::string* why) {
    plan->areasHost = setting.areasHost;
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
    std::string bytes;
    std::string error;
    if (!SameAreasFile(*plan, why)) {
        return UndoVerdict::Refused;
    }
    if (!ReadHostFile(setting.areasHost, &bytes, &error)) {
        *why = error + NothingChanged;
        return UndoVerdict::Refused;
    }
    if (!CheckRecords(bytes, plan, why) || !CheckFiles(plan, why)) {
        return UndoVerdict::Refused;
    }
    FindLeftInPlace(setting, plan);
    plan->remindIndex = IndexChangedSince(*plan);
    return UndoVerdict::Ready;
}

bool CarryOutUndo(const UndoPlan& plan, std::string* why) {
    const char* areas = plan.areasHost.c_str();
    const long before = plan.run.areasSizeBefore;
    if (plan.sizeNow > before) {
        const int fd = HostOpen(areas, O_WRONLY | O_CLOEXEC, 0);
        if (fd < 0 || HostTruncate(fd, areas, before) != 0) {
            const int error = errno;
            if (fd >= 0) {
                HostClose(fd, areas);
            }
            *why = "cannot cut " + plan.areasHost + " back to " + std::to_string(before) +
                   " bytes: " + Reason(error) + NothingChanged;
            return false;
        }
        const bool flushed = HostFlushFile(fd, areas) == 0;
        const int error = errno;
        HostClose(fd, areas);
        if (!flushed) {
            *why = "cannot flush " + plan.areasHost + " to disk after cutting it back to " +
                   std::to_string(before) + " bytes: " + Reason(error) + RunAgain;
            return false;
        }
    }
    std::set<std::string> directories;
    for (const UndoFile& file : plan.files) {
        if (!file.present) {
            continue;
        }
        // Looked at again right before its removal, so that a message tossed
        // in since the plan was checked is not lost with the file.
        struct stat info;
        if (HostPathStatus(file.host.c_str(), &info, false) == 0 &&
            !AsTheRunMadeIt(file.host, info, file.made, BaseNameOf(file.host), why)) {
            *why += std::string("; it is left as it is; ") + AreasFileName + " is cut back already";
            return false;
        }
        if (HostUnlink(file.host.c_str()) != 0 && errno != ENOENT) {
            const int error = errno;
            *why = "cannot remove " + file.host + ": " + Reason(error) + "; " + AreasFileName +
                   " is cut back already" + RunAgain;
            return false;
        }
        directories.insert(DirectoryOf(file.host));
    }
    for (const std::string& directory : directories) {
        int error = 0;
        if (!Flush(directory, O_RDONLY | O_DIRECTORY, &error)) {
            *why = "cannot flush directory " + directory + " to disk: " + Reason(error) + "; " +
                   AreasFileName + " is cut back and the files are removed" + RunAgain;
            return false;
        }
    }
    const JournalLine undone = UndoneLine(plan.run.id, DosTime());
    FileFailure failure{};
    bool noted = JournalAppend(undone, &failure);
    if (noted && DosCommitWrites() != 0) {
        const int error = errno;
        failure = FileFailure{
            .dosPath = JournalFileName, .hostPath = DosHostPath(JournalFileName), .error = error};
        noted = false;
    }
    if (!noted) {
        *why = std::string("cannot note in ") + JournalFileName +
               " that the run is taken back: " + FileFailureReason(failure) + "; " + AreasFileName +
               " is cut back and the files are removed" + RunAgain;
        return false;
    }
    return true;
}

std::vector<std::string> DescribeUndo(const UndoPlan& plan, bool dryRun) {
    const JournalRun& run = plan.run;
    std::vector<std::string> lines;
    lines.push_back("The run of " + run.started + " on " + run.echolist + " (" +
                    (run.ended ? "it ended: " + run.how : std::string("stopped part-way")) + "):");
    const long before = run.areasSizeBefore;
    if (plan.alreadyCut && run.areas.empty()) {
        lines.push_back("  it added no areas to " + plan.areasHost);
    } else if (plan.alreadyCut) {
        lines.push_back("  " + plan.areasHost + " is at its size before the run (" +
                        std::to_string(before) + " bytes) already");
    } else {
        lines.push_back(std::string(dryRun ? "Would cut " : "Cut ") + plan.areasHost + " back to " +
                        std::to_string(before) + " bytes, taking off " +
                        std::to_string(plan.records.size()) +
                        (plan.records.size() == 1 ? " record" : " records") + ":");
        for (const UndoRecord& record : plan.records) {
            lines.push_back(
                "  record " + std::to_string(record.position) + ", sequence " +
                std::to_string(record.sequence) + ", base " + record.baseName +
                (record.journalled ? "" : " (not journalled: the run stopped adding it)"));
        }
        if (plan.tornBytes != 0) {
            lines.push_back("  and " + std::to_string(plan.tornBytes) +
                            " bytes of the record the run was writing when it was stopped");
        }
    }
    if (!plan.files.empty()) {
        lines.push_back(std::string(dryRun ? "Would remove " : "Removed ") +
                        std::to_string(plan.files.size()) +
                        (plan.files.size() == 1 ? " file" : " files") + ":");
        for (const UndoFile& file : plan.files) {
            lines.push_back("  " + file.host + (file.present ? "" : " (gone already)"));
        }
    }
    if (!plan.leftInPlace.empty()) {
        lines.push_back(
            "Left in place, as the journal does not prove the run made them (remove them "
            "if they are the run's):");
        for (const std::string& host : plan.leftInPlace) {
            lines.push_back("  " + host);
        }
    }
    lines.push_back(dryRun ? "Nothing was changed (--dry-run)." : "The run is taken back.");
    return lines;
}
