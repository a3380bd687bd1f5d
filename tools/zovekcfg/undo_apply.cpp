// The apply of undo: the plan noted, the bases of the areas that go removed,
// MAREAS.DAT cut back, the undone line noted. Each step can be done again:
// an undo that stops part-way is finished by the next.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "areas/path_chain.h"
#include "host/host_io.h"
#include "platform/dos.h"
#include "platform/file_failure.h"
#include "tools/zovekcfg/held_areas.h"
#include "tools/zovekcfg/undo_base.h"
#include "tools/zovekcfg/undo_plan.h"

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

bool Stop(UndoError* error, UndoStep step, const std::string& what) {
    *error = UndoError{step, what, false};
    return false;
}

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

UndoFile& FileOf(UndoPlan* plan, const UndoArea& area, size_t i) {
    return plan->files[area.firstFile + i];
}

// Puts back under their names the files of a base that were moved aside.
bool PutBack(UndoPlan* plan, const UndoArea& area, UndoError* error) {
    for (size_t i = 0; i < area.fileCount; ++i) {
        UndoFile& file = FileOf(plan, area, i);
        if (file.state != UndoFileState::Aside) {
            continue;
        }
        const std::string name = UndoFileName(area, file);
        const std::string aside = UndoAsideName(*plan, name);
        if (HostRenameAt(plan->directory.fd, plan->baseDirectory.c_str(), aside.c_str(),
                         name.c_str()) != 0) {
            return Stop(error, UndoStep::Remove,
                        "cannot put " + UndoPath(*plan, aside) + " back as " +
                            UndoPath(*plan, name) + ": " + Reason(errno));
        }
        file.state = UndoFileState::Present;
    }
    return true;
}

// The area stays, found so as undo went to remove its base: its files go
// back under their names.
bool KeepFound(UndoPlan* plan, UndoArea* area, UndoKeep keep, const std::string& why,
               UndoError* error) {
    area->keep = keep;
    plan->keptWhy[area->sequence] = why + ", found as undo went to remove it";
    return PutBack(plan, *area, error);
}

// Moves the files of the base aside, from under their names.
bool MoveAside(UndoPlan* plan, const UndoArea& area, UndoError* error) {
    const int directory = plan->directory.fd;
    const char* path = plan->baseDirectory.c_str();
    for (size_t i = 0; i < area.fileCount; ++i) {
        UndoFile& file = FileOf(plan, area, i);
        if (file.state != UndoFileState::Present) {
            continue;
        }
        const std::string name = UndoFileName(area, file);
        const std::string aside = UndoAsideName(*plan, name);
        if (HostRenameAt(directory, path, name.c_str(), aside.c_str()) != 0) {
            return Stop(error, UndoStep::Remove,
                        errno == EEXIST
                            ? UndoPath(*plan, aside) + " is in the way of the removal of " +
                                  UndoPath(*plan, name)
                            : "cannot move " + UndoPath(*plan, name) +
                                  " aside to remove it: " + Reason(errno));
        }
        file.state = UndoFileState::Aside;
    }
    return true;
}

// Removes the files moved aside, each with its other names in the directory.
bool RemoveAside(UndoPlan* plan, const UndoArea& area, const std::vector<struct stat>& asides,
                 UndoError* error) {
    const int directory = plan->directory.fd;
    const char* path = plan->baseDirectory.c_str();
    for (size_t i = 0; i < area.fileCount; ++i) {
        UndoFile& file = FileOf(plan, area, i);
        if (file.state != UndoFileState::Aside) {
            continue;
        }
        const auto links = plan->links.find({area.sequence, static_cast<uint8_t>(i)});
        if (links != plan->links.end()) {
            for (const std::string& name : links->second.names) {
                struct stat link;
                if (HostStatAt(directory, path, name.c_str(), &link) == 0 &&
                    link.st_ino == asides[i].st_ino && link.st_dev == asides[i].st_dev &&
                    HostUnlinkAt(directory, path, name.c_str()) != 0 && errno != ENOENT) {
                    return Stop(error, UndoStep::Remove,
                                "cannot remove " + UndoPath(*plan, name) + ": " + Reason(errno));
                }
            }
        }
        const std::string name = UndoFileName(area, file);
        const std::string aside = UndoAsideName(*plan, name);
        if (HostUnlinkAt(directory, path, aside.c_str()) != 0 && errno != ENOENT) {
            return Stop(error, UndoStep::Remove,
                        "cannot remove " + UndoPath(*plan, name) + " (moved aside as " +
                            UndoPath(*plan, aside) + "): " + Reason(errno));
        }
        file.state = UndoFileState::Gone;
    }
    return true;
}

// Removes the base of an area that goes, under its tossers' lock (the one
// the check took and held on to, else taken again before the files are
// looked at again) to their removal: every file moved aside,
// checked there (its bytes read again unless its status shows it as the
// check saw it), and only then removed with its other names. A base that
// turns out to hold mail (a file changed, the lock held, the lock file
// opened by another program) goes back under its names, and the area is
// kept.
bool RemoveBase(UndoPlan* plan, size_t index, UndoError* error) {
    UndoArea* area = &plan->areas[index];
    UndoBaseLock lock = TakeHeldLock(plan, index);
    const size_t lockFile = UndoLockFile(*plan, *area);
    std::string lockName;
    if (lockFile < area->fileCount && FileOf(plan, *area, lockFile).state != UndoFileState::Gone) {
        const UndoFile& file = FileOf(plan, *area, lockFile);
        const std::string name = UndoFileName(*area, file);
        lockName = file.state == UndoFileState::Aside ? UndoAsideName(*plan, name) : name;
        std::string why;
        const UndoLock taken =
            lock.fd >= 0 ? UndoLock::Taken : LockBase(*plan, lockName, &lock, &why);
        if (taken != UndoLock::Taken) {
            return KeepFound(plan, area, UndoKeep::Locked,
                             UndoLockedText(*plan, name, taken, why, area->baseName), error);
        }
        lockName = UndoAsideName(*plan, name);  // where it is from here on
    }
    bool done = MoveAside(plan, *area, error);
    std::vector<struct stat> asides(area->fileCount);
    bool keep = false;
    for (size_t i = 0; i < area->fileCount && done && !keep; ++i) {
        const UndoFile& file = FileOf(plan, *area, i);
        if (file.state != UndoFileState::Aside) {
            continue;
        }
        const std::string name = UndoFileName(*area, file);
        const std::string aside = UndoAsideName(*plan, name);
        const bool isLock = i == lockFile && lock.fd >= 0;
        std::string difference = "it is not a regular file now";
        std::string why;
        const bool looked =
            (isLock ? HostFileStatus(lock.fd, UndoPath(*plan, aside).c_str(), &asides[i])
                    : UndoStatus(*plan, aside, &asides[i])) == 0;
        if (looked && UndoUnchangedSince(*plan, area->firstFile + i, asides[i])) {
            continue;  // its bytes are those the check read
        }
        // The lock's descriptor may be the check's, which read it to its end.
        if (looked && isLock &&
            HostSeek(lock.fd, UndoPath(*plan, aside).c_str(), 0, SEEK_SET) != 0) {
            why = "cannot read " + UndoPath(*plan, aside) + ": " + Reason(errno);
            done = PutBack(plan, *area, error) && Stop(error, UndoStep::Remove, why);
        } else if (looked && !UndoCompare(*plan, aside, isLock ? lock.fd : -1, asides[i], file,
                                          &difference, &why)) {
            // Put back, so that the base stays whole until the next undo.
            done = PutBack(plan, *area, error) && Stop(error, UndoStep::Remove, why);
        } else if (!difference.empty()) {
            keep = true;
            done = KeepFound(plan, area, UndoKeep::Changed,
                             UndoChangedText(UndoPath(*plan, name), difference, area->baseName),
                             error);
        }
    }
    if (done && !keep && LeaseBroken(*plan, lockName, lock)) {
        const std::string name = UndoFileName(*area, FileOf(plan, *area, lockFile));
        keep = true;
        done = KeepFound(plan, area, UndoKeep::Locked,
                         UndoPath(*plan, name) +
                             " was opened by another program, which may toss "
                             "into base " +
                             area->baseName,
                         error);
    }
    done = done && (keep || RemoveAside(plan, *area, asides, error));
    UnlockBase(*plan, lockName, &lock);
    return done;
}

// MAREAS.DAT cut back to its size before the run and the kept areas'
// records: those are moved down, in their order, over the run's others.
// Carried out again after a stop, it finds the records moved already. Every
// read and write goes through the descriptor that holds the file.
bool CutRecords(const UndoPlan& plan, UndoError* error) {
    const UndoHeld& areas = plan.areasFile;
    const char* host = areas.path.c_str();
    const long before = plan.run.areasSizeBefore;
    const std::vector<uint32_t> kept = UndoKeptSequences(plan);
    const long target = before + UndoRecordBytes * static_cast<long>(kept.size());
    bool changed = false;
    size_t destination = static_cast<size_t>(before / UndoRecordBytes) + 1;
    for (size_t i = 0; i < plan.areas.size(); ++i) {
        const UndoArea& area = plan.areas[i];
        if (area.keep == UndoKeep::No) {
            continue;
        }
        const size_t position = UndoPosition(plan, i);
        MessageAreaRecord record;
        std::string why;
        if (destination == position ||
            (static_cast<long>(destination) * UndoRecordBytes <= plan.sizeNow &&
             UndoReadRecord(areas, destination, &record, &why) &&
             record.sequenceNumber == area.sequence)) {
            ++destination;
            continue;
        }
        if (!UndoReadRecord(areas, position, &record, &why)) {
            return Stop(error, UndoStep::Cut, why);
        }
        const off_t offset = static_cast<off_t>(destination - 1) * UndoRecordBytes;
        if (record.sequenceNumber != area.sequence ||
            HostSeek(areas.fd, host, offset, SEEK_SET) != offset ||
            !HostWriteAll(areas.fd, host, &record, sizeof record)) {
            const int reason = errno;
            return Stop(error, UndoStep::Cut,
                        "cannot move the record of kept area " + std::string(area.baseName) +
                            " down to record " + std::to_string(destination) + " of " +
                            plan.areasHost + ": " +
                            (record.sequenceNumber != area.sequence ? std::string("it is not there")
                                                                    : Reason(reason)));
        }
        changed = true;
        ++destination;
    }
    if (plan.sizeNow > target) {
        if (HostTruncate(areas.fd, host, target) != 0) {
            return Stop(error, UndoStep::Cut,
                        "cannot cut " + plan.areasHost + " back to " + std::to_string(target) +
                            " bytes: " + Reason(errno));
        }
        changed = true;
    }
    if (changed && HostFlushFile(areas.fd, host) != 0) {
        return Stop(error, UndoStep::Cut,
                    "cannot flush " + plan.areasHost + " to disk after cutting it back to " +
                        std::to_string(target) + " bytes: " + Reason(errno));
    }
    return true;
}

// The old description bytes back in each record of the description change,
// the last changed first, each record whole and flushed; then the undone line.
bool ApplyDescribes(UndoPlan* plan, UndoError* error) {
    for (auto at = plan->describes.rbegin(); at != plan->describes.rend(); ++at) {
        if (at->back) {
            continue;
        }
        MessageAreaRecord record;
        std::string why;
        if (!UndoReadRecord(plan->areasFile, at->line.position, &record, &why)) {
            return Stop(error, UndoStep::Cut, why);
        }
        std::memcpy(record.description, at->line.before.data(),
                    std::min(at->line.before.size(), sizeof record.description));
        if (!WriteHeldRecord(plan->areasFile.fd, plan->areasHost, at->line.position, record,
                             &why)) {
            return Stop(error, UndoStep::Cut, why);
        }
        at->back = true;
    }
    FileFailure failure{};
    if (!NoteInJournal(DescribeUndoneLine(plan->describeChange, DosTime()), &failure)) {
        return Stop(error, UndoStep::NoteDone,
                    std::string("cannot note in ") + JournalFileName +
                        " that the descriptions are taken back: " + FileFailureReason(failure) +
                        "; the records have their old descriptions");
    }
    return true;
}

}  // namespace

bool ApplyUndo(UndoPlan* plan, UndoError* error) {
    if (!plan->describeChange.empty()) {
        return ApplyDescribes(plan, error);
    }
    FileFailure failure{};
    const long records = static_cast<long>(plan->areas.size()) + (plan->unjournalled ? 1 : 0);
    if (!plan->resumed &&
        !NoteInJournal(UndoingLine(plan->run.id, records, UndoKeptSequences(*plan)), &failure)) {
        return Stop(error, UndoStep::NotePlan,
                    std::string("cannot note in ") + JournalFileName +
                        " what undo is about to do: " + FileFailureReason(failure));
    }
    bool touched = false;
    for (size_t i = 0; i < plan->areas.size(); ++i) {
        UndoArea& area = plan->areas[i];
        if (area.format == nullptr) {
            continue;
        }
        if (area.keep != UndoKeep::No) {
            if (!PutBack(plan, area, error)) {
                return false;
            }
            continue;
        }
        touched = true;
        if (!RemoveBase(plan, i, error)) {
            return false;
        }
    }
    if (touched && HostFlushFile(plan->directory.fd, plan->baseDirectory.c_str()) != 0) {
        return Stop(error, UndoStep::Remove,
                    "cannot flush directory " + plan->baseDirectory + " to disk: " + Reason(errno));
    }
    if (!CutRecords(*plan, error)) {
        return false;
    }
    if (!NoteInJournal(UndoneLine(plan->run.id, DosTime(), UndoKeptSequences(*plan)), &failure)) {
        return Stop(error, UndoStep::NoteDone,
                    std::string("cannot note in ") + JournalFileName +
                        " that the run is taken back: " + FileFailureReason(failure) + "; " +
                        AreasFileName + " is cut back and the files are removed");
    }
    return true;
}
