#include "tools/zovekcfg/undo_base.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/ascii.h"
#include "host/host_io.h"
#include "msgbase/message_base.h"

namespace {

// Before its removal a file is renamed to this, the hash of the run's id and
// its own name after it: a name no DOS program makes, in the same directory.
constexpr char AsidePrefix[] = ".zovek-undo-";
constexpr int HashDigits = 16;
constexpr char NothingChanged[] = "; nothing was changed";
constexpr char ReadAgain[] = "; nothing was changed; run zovekcfg undo again";
constexpr char RunAgain[] = "; run zovekcfg undo again to finish";
// The tossers' lock covers the first byte of the lock file.
constexpr off_t LockStart = 0;
constexpr off_t LockLength = 1;
// A write sets a file's time from a clock that runs up to a tick of the
// kernel behind the time the check takes: a file last written longer ago
// than this before the check began shows any later write by its time.
constexpr int64_t SettledNanoseconds = 20'000'000;
constexpr int64_t NanosecondsPerSecond = 1'000'000'000;
// A file system that keeps times in steps of a millisecond or more (in whole
// seconds, in the two seconds of FAT) leaves a later write the same time:
// a time that is not a whole millisecond shows finer steps.
constexpr long CoarseStepNanoseconds = 1'000'000;

int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * NanosecondsPerSecond + time.tv_nsec;
}

std::string Reason(int error) {
    return std::strerror(error);
}

}  // namespace

std::string UndoErrorText(const UndoError& error) {
    switch (error.step) {
        case UndoStep::Choose:
            return error.what;
        case UndoStep::Check:
        case UndoStep::NotePlan:
            return error.what + (error.readFailed ? ReadAgain : NothingChanged);
        case UndoStep::Remove:
        case UndoStep::Cut:
        case UndoStep::NoteDone:
            break;
    }
    return error.what + RunAgain;
}

std::string UndoFileName(const UndoArea& area, const UndoFile& file) {
    return std::string(area.baseName) + file.extension;
}

std::string UndoAsideName(const UndoPlan& plan, const std::string& name) {
    char hash[HashDigits + 1];
    std::snprintf(
        hash, sizeof hash, "%016llx",
        static_cast<unsigned long long>(BaseFileHash(plan.run.id.data(), plan.run.id.size())));
    return AsidePrefix + std::string(hash) + "." + name;
}

std::string UndoPath(const UndoPlan& plan, const std::string& name) {
    return plan.baseDirectory + "/" + name;
}

size_t UndoPosition(const UndoPlan& plan, size_t index) {
    return static_cast<size_t>(plan.run.areasSizeBefore / UndoRecordBytes) + 1 + index;
}

std::vector<uint32_t> UndoKeptSequences(const UndoPlan& plan) {
    std::vector<uint32_t> kept;
    for (const UndoArea& area : plan.areas) {
        if (area.keep != UndoKeep::No) {
            kept.push_back(area.sequence);
        }
    }
    return kept;
}

std::string UndoChangedText(const std::string& path, const std::string& difference,
                            const std::string& baseName) {
    return path + " is not as the run made it: " + difference + " (a message tossed into base " +
           baseName + " changes it)";
}

size_t UndoLockFile(const UndoPlan& plan, const UndoArea& area) {
    const BaseFileRole role =
        area.format->code == BaseFormatSquish ? BaseFileRole::Data : BaseFileRole::Header;
    const char* extension = area.format->files[BaseFileIndex(*area.format, role)].extension;
    for (size_t i = 0; i < area.fileCount; ++i) {
        if (SameIgnoringCase(plan.files[area.firstFile + i].extension, extension)) {
            return i;
        }
    }
    return area.fileCount;
}

UndoLock LockBase(const UndoPlan& plan, const std::string& name, UndoBaseLock* held,
                  std::string* why) {
    const std::string path = UndoPath(plan, name);
    held->leased = false;
    held->fd = HostOpenAt(plan.directory.fd, plan.baseDirectory.c_str(), name.c_str(),
                          O_RDWR | O_CLOEXEC, 0);
    if (held->fd < 0) {
        *why = Reason(errno);
        return UndoLock::Failed;
    }
    UndoLock lock = UndoLock::Taken;
    if (HostLockRecord(held->fd, path.c_str(), LockStart, LockLength) != 0) {
        const int error = errno;
        lock = error == EAGAIN || error == EACCES ? UndoLock::Held : UndoLock::Failed;
        *why = Reason(error);
    } else if (HostTakeLease(held->fd, path.c_str()) == 0) {
        held->leased = true;
    } else if (errno == EAGAIN) {
        // Open elsewhere: crashmail keeps a base open between the messages it
        // writes, and takes the lock only for each write. Where no lease can
        // be had at all (another owner's file, a file system without leases),
        // the lock is what there is.
        lock = UndoLock::Open;
    }
    if (lock != UndoLock::Taken) {
        UnlockBase(plan, name, held);
    }
    return lock;
}

bool LeaseBroken(const UndoPlan& plan, const std::string& name, const UndoBaseLock& held) {
    return held.fd >= 0 && held.leased &&
           HostLeaseType(held.fd, UndoPath(plan, name).c_str()) != F_WRLCK;
}

void UnlockBase(const UndoPlan& plan, const std::string& name, UndoBaseLock* held) {
    if (held->fd >= 0) {
        HostClose(held->fd, UndoPath(plan, name).c_str());  // the lock and lease go with it
        held->fd = -1;
    }
}

UndoBaseLock TakeHeldLock(UndoPlan* plan, size_t index) {
    UndoBaseLock held;
    if (index < plan->locks.size()) {
        std::swap(held, plan->locks[index]);
    }
    return held;
}

void LetGoOfHeldLock(UndoPlan* plan, size_t index) {
    UndoBaseLock held = TakeHeldLock(plan, index);
    if (held.fd >= 0) {
        const UndoArea& area = plan->areas[index];
        const UndoFile& file = plan->files[area.firstFile + UndoLockFile(*plan, area)];
        const std::string name = UndoFileName(area, file);
        UnlockBase(*plan, file.state == UndoFileState::Aside ? UndoAsideName(*plan, name) : name,
                   &held);
    }
}

std::string UndoLockedText(const UndoPlan& plan, const std::string& name, UndoLock lock,
                           const std::string& why, const std::string& baseName) {
    const std::string path = UndoPath(plan, name);
    switch (lock) {
        case UndoLock::Held:
            return path + " is locked: a tosser is writing into base " + baseName;
        case UndoLock::Open:
            return path + " is open in another program, which may toss into base " + baseName;
        case UndoLock::Failed:
        case UndoLock::Taken:
            break;
    }
    return path + " cannot be locked (" + why + "): a tosser may be writing into base " + baseName;
}

bool UndoReadRecord(const UndoHeld& areas, size_t position, MessageAreaRecord* record,
                    std::string* why) {
    AreaRecordReader reader = AreaRecordReader::OnDescriptor(areas.fd, areas.path, 1);
    return reader.At(position, record) || UndoRecordUnread(reader, why);
}

bool UndoRecordUnread(const AreaRecordReader& reader, std::string* why) {
    const std::string& path = reader.Path();
    if (reader.Stop() == RecordStop::SeekFailed) {
        *why = "cannot read " + path + ": " + Reason(reader.Error());
        return false;
    }
    *why = "cannot read record " + std::to_string(reader.FirstUnread()) + " of " + path + ": " +
           (reader.Stop() == RecordStop::End || reader.Error() == 0 ? std::string("the file ends")
                                                                    : Reason(reader.Error()));
    return false;
}

int UndoStatus(const UndoPlan& plan, const std::string& name, struct stat* info) {
    return HostStatAt(plan.directory.fd, plan.baseDirectory.c_str(), name.c_str(), info);
}

bool UndoCompare(const UndoPlan& plan, const std::string& name, int fd, const struct stat& info,
                 const UndoFile& made, std::string* difference, std::string* error) {
    difference->clear();
    if (!S_ISREG(info.st_mode)) {
        *difference = "it is not a regular file now";
        return true;
    }
    if (info.st_size != static_cast<off_t>(made.size)) {
        *difference = "it holds " + std::to_string(info.st_size) + " bytes, the run made " +
                      std::to_string(made.size);
        return true;
    }
    std::string bytes;
    if (made.size != 0) {
        // Read whole, the run's size and no more: a descriptor given is new,
        // at the file's first byte.
        const std::string path = UndoPath(plan, name);
        const char* host = path.c_str();
        const int own = fd >= 0 ? -1
                                : HostOpenAt(plan.directory.fd, plan.baseDirectory.c_str(),
                                             name.c_str(), O_RDONLY | O_CLOEXEC, 0);
        const int file = fd >= 0 ? fd : own;
        const bool read = file >= 0 && HostReadAll(file, host, &bytes, made.size);
        const int reason = errno;
        if (own >= 0) {
            HostClose(own, host);
        }
        if (!read) {
            *error = "cannot read " + path + ": " + Reason(reason);
            return false;
        }
    }
    if (bytes.size() != made.size || BaseFileHash(bytes.data(), bytes.size()) != made.hash) {
        *difference = "its bytes differ from those the run wrote";
    }
    return true;
}

UndoSeen UndoSeenAs(const struct stat& info, const struct timespec& checkStart) {
    const int64_t written = Nanoseconds(info.st_mtim);
    if (info.st_mtim.tv_nsec % CoarseStepNanoseconds == 0 ||
        written + SettledNanoseconds >= Nanoseconds(checkStart)) {
        return UndoSeen{};
    }
    return UndoSeen{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                    written};
}

bool UndoUnchangedSince(const UndoPlan& plan, size_t at, const struct stat& info) {
    if (at >= plan.seen.size()) {
        return false;
    }
    const UndoSeen& seen = plan.seen[at];
    return seen.inode != 0 && S_ISREG(info.st_mode) &&
           static_cast<uint64_t>(info.st_dev) == seen.device &&
           static_cast<uint64_t>(info.st_ino) == seen.inode &&
           info.st_size == static_cast<off_t>(plan.files[at].size) &&
           Nanoseconds(info.st_mtim) == seen.modified;
}
