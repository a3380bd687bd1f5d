#include "host/io_faults.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "host/ascii.h"
#include "host/host_io.h"

namespace {

inline constexpr int FaultCapacity = 16;

struct IoFault {
    bool active;
    IoOperation operation;
    std::string fileName;
    int nth;
    int seen;
    int error;
    int partialBytes;
};

inline constexpr const char* OperationNames[IoOperationKinds] = {
    "open",        "read",  "write",  "seek",   "fstat",        "ftruncate",
    "close",       "stat",  "unlink", "rename", "mkdir",        "directory listing",
    "realpath",    "flock", "fsync",  "access", "shared flock", "dup",
    "record lock", "link",
};

IoFault faults[FaultCapacity];
// Operation counts per host file, kept only once a test has used the seam, so
// a test that never does keeps no record of its files.
std::map<std::string, std::array<int, IoOperationKinds>> operationCounts;

// The file-system flushes, counted from the last ClearFlushFaults.
int flushCount;
int flushFaultNth;
int flushFaultError;
void (*flushHook)();

// Counts the operation and gives the fault that fires on it, or null; a firing
// fault has set errno.
const IoFault* NoteOperation(IoOperation operation, const char* hostPath) {
    ++operationCounts[hostPath][static_cast<size_t>(operation)];
    const IoFault* firing = nullptr;
    for (IoFault& fault : faults) {
        if (fault.active && fault.operation == operation &&
            EndsWithIgnoringCase(hostPath, fault.fileName) && ++fault.seen == fault.nth) {
            firing = &fault;
        }
    }
    if (firing != nullptr) {
        errno = firing->error;
    }
    return firing;
}

const HostIo& Host() {
    return PosixHostIo();
}

int FaultyOpen(const char* hostPath, int flags, mode_t permissions) {
    if (NoteOperation(IoOperation::Open, hostPath) != nullptr) {
        return -1;
    }
    return Host().open(hostPath, flags, permissions);
}

ssize_t FaultyRead(int fd, const char* hostPath, void* bytes, size_t length) {
    if (NoteOperation(IoOperation::Read, hostPath) != nullptr) {
        return -1;
    }
    return Host().read(fd, hostPath, bytes, length);
}

ssize_t FaultyWrite(int fd, const char* hostPath, const void* bytes, size_t length) {
    if (const IoFault* fault = NoteOperation(IoOperation::Write, hostPath)) {
        // The first partialBytes may land before the failure, as when a disk
        // fills part-way through a write.
        const size_t partial =
            fault->partialBytes > 0 ? static_cast<size_t>(fault->partialBytes) : 0;
        if (partial > 0) {
            const ssize_t ignored =
                Host().write(fd, hostPath, bytes, partial < length ? partial : length);
            static_cast<void>(ignored);
        }
        errno = fault->error;
        return -1;
    }
    return Host().write(fd, hostPath, bytes, length);
}

off_t FaultySeek(int fd, const char* hostPath, off_t offset, int whence) {
    if (NoteOperation(IoOperation::Seek, hostPath) != nullptr) {
        return -1;
    }
    return Host().seek(fd, hostPath, offset, whence);
}

int FaultyFileStatus(int fd, const char* hostPath, struct stat* info) {
    if (NoteOperation(IoOperation::FileStatus, hostPath) != nullptr) {
        return -1;
    }
    return Host().fileStatus(fd, hostPath, info);
}

int FaultyTruncate(int fd, const char* hostPath, off_t length) {
    if (NoteOperation(IoOperation::Truncate, hostPath) != nullptr) {
        return -1;
    }
    return Host().truncate(fd, hostPath, length);
}

int FaultyClose(int fd, const char* hostPath) {
    if (const IoFault* fault = NoteOperation(IoOperation::Close, hostPath)) {
        // The descriptor is gone either way, as after a failed close(2).
        Host().close(fd, hostPath);
        errno = fault->error;
        return -1;
    }
    return Host().close(fd, hostPath);
}

int FaultyPathStatus(const char* hostPath, struct stat* info, bool followLink) {
    if (NoteOperation(IoOperation::PathStatus, hostPath) != nullptr) {
        return -1;
    }
    return Host().pathStatus(hostPath, info, followLink);
}

int FaultyUnlink(const char* hostPath) {
    if (NoteOperation(IoOperation::Unlink, hostPath) != nullptr) {
        return -1;
    }
    return Host().unlink(hostPath);
}

int FaultyRename(const char* fromPath, const char* toPath) {
    if (NoteOperation(IoOperation::Rename, toPath) != nullptr) {
        return -1;
    }
    return Host().rename(fromPath, toPath);
}

int FaultyRenameNoReplace(const char* fromPath, const char* toPath) {
    if (NoteOperation(IoOperation::Rename, toPath) != nullptr) {
        return -1;
    }
    return Host().renameNoReplace(fromPath, toPath);
}

int FaultyLinkOpenFile(int fd, const char* hostPath, const char* toPath) {
    if (NoteOperation(IoOperation::Link, toPath) != nullptr) {
        return -1;
    }
    return Host().linkOpenFile(fd, hostPath, toPath);
}

int FaultyMakeDirectory(const char* hostPath, mode_t permissions) {
    if (NoteOperation(IoOperation::MakeDirectory, hostPath) != nullptr) {
        return -1;
    }
    return Host().makeDirectory(hostPath, permissions);
}

int FaultyListDirectory(const char* hostPath, std::vector<std::string>* names) {
    if (NoteOperation(IoOperation::ListDirectory, hostPath) != nullptr) {
        return -1;
    }
    return Host().listDirectory(hostPath, names);
}

int FaultyResolvePath(const char* hostPath, std::string* resolved) {
    if (NoteOperation(IoOperation::ResolvePath, hostPath) != nullptr) {
        return -1;
    }
    return Host().resolvePath(hostPath, resolved);
}

int FaultyLockExclusive(int fd, const char* hostPath) {
    if (NoteOperation(IoOperation::LockExclusive, hostPath) != nullptr) {
        return -1;
    }
    return Host().lockExclusive(fd, hostPath);
}

int FaultyLockShared(int fd, const char* hostPath) {
    if (NoteOperation(IoOperation::LockShared, hostPath) != nullptr) {
        return -1;
    }
    return Host().lockShared(fd, hostPath);
}

// Counts a flush and runs the hook; true when the injected fault fires on it
// (errno set).
bool FlushFails() {
    ++flushCount;
    if (flushHook != nullptr) {
        flushHook();
    }
    if (flushCount == flushFaultNth) {
        errno = flushFaultError;
        return true;
    }
    return false;
}

int FaultyFlushFileSystem(int fd, const char* hostPath) {
    if (FlushFails()) {
        return -1;
    }
    return Host().flushFileSystem(fd, hostPath);
}

int FaultyFlushAllFileSystems() {
    if (FlushFails()) {
        return -1;
    }
    return Host().flushAllFileSystems();
}

int FaultyFlushFile(int fd, const char* hostPath) {
    if (NoteOperation(IoOperation::FlushFile, hostPath) != nullptr) {
        return -1;
    }
    return Host().flushFile(fd, hostPath);
}

// Not a fault of its own: the mode a replaced file keeps.
int FaultyChangeMode(int fd, const char* hostPath, mode_t permissions) {
    return Host().changeMode(fd, hostPath, permissions);
}

int FaultyCheckWritable(const char* hostPath, bool directory) {
    if (NoteOperation(IoOperation::CheckWritable, hostPath) != nullptr) {
        return -1;
    }
    return Host().checkWritable(hostPath, directory);
}

int FaultyDuplicate(int fd, const char* hostPath) {
    if (NoteOperation(IoOperation::Duplicate, hostPath) != nullptr) {
        return -1;
    }
    return Host().duplicate(fd, hostPath);
}

// The path of a name in a directory, as the calls on paths name it.
std::string InDirectory(const char* dirPath, const char* name) {
    std::string path = dirPath;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + name;
}

int FaultyOpenAt(int dirFd, const char* dirPath, const char* name, int flags, mode_t permissions) {
    if (NoteOperation(IoOperation::Open, InDirectory(dirPath, name).c_str()) != nullptr) {
        return -1;
    }
    return Host().openAt(dirFd, dirPath, name, flags, permissions);
}

int FaultyStatAt(int dirFd, const char* dirPath, const char* name, struct stat* info) {
    if (NoteOperation(IoOperation::PathStatus, InDirectory(dirPath, name).c_str()) != nullptr) {
        return -1;
    }
    return Host().statAt(dirFd, dirPath, name, info);
}

int FaultyRenameAt(int dirFd, const char* dirPath, const char* fromName, const char* toName) {
    if (NoteOperation(IoOperation::Rename, InDirectory(dirPath, toName).c_str()) != nullptr) {
        return -1;
    }
    return Host().renameAt(dirFd, dirPath, fromName, toName);
}

int FaultyUnlinkAt(int dirFd, const char* dirPath, const char* name) {
    if (NoteOperation(IoOperation::Unlink, InDirectory(dirPath, name).c_str()) != nullptr) {
        return -1;
    }
    return Host().unlinkAt(dirFd, dirPath, name);
}

int FaultyListDirectoryAt(int dirFd, const char* dirPath,
                          const std::function<void(const char* name, ino_t inode)>& visit) {
    if (NoteOperation(IoOperation::ListDirectory, dirPath) != nullptr) {
        return -1;
    }
    return Host().listDirectoryAt(dirFd, dirPath, visit);
}

int FaultyLockRecord(int fd, const char* hostPath, off_t start, off_t length) {
    if (NoteOperation(IoOperation::LockRecord, hostPath) != nullptr) {
        return -1;
    }
    return Host().lockRecord(fd, hostPath, start, length);
}

constexpr HostIo Faulty = {
    .open = FaultyOpen,
    .read = FaultyRead,
    .write = FaultyWrite,
    .seek = FaultySeek,
    .fileStatus = FaultyFileStatus,
    .truncate = FaultyTruncate,
    .close = FaultyClose,
    .pathStatus = FaultyPathStatus,
    .unlink = FaultyUnlink,
    .rename = FaultyRename,
    .renameNoReplace = FaultyRenameNoReplace,
    .linkOpenFile = FaultyLinkOpenFile,
    .makeDirectory = FaultyMakeDirectory,
    .listDirectory = FaultyListDirectory,
    .resolvePath = FaultyResolvePath,
    .lockExclusive = FaultyLockExclusive,
    .lockShared = FaultyLockShared,
    .flushFileSystem = FaultyFlushFileSystem,
    .flushAllFileSystems = FaultyFlushAllFileSystems,
    .flushFile = FaultyFlushFile,
    .changeMode = FaultyChangeMode,
    .checkWritable = FaultyCheckWritable,
    .duplicate = FaultyDuplicate,
    .openAt = FaultyOpenAt,
    .statAt = FaultyStatAt,
    .renameAt = FaultyRenameAt,
    .unlinkAt = FaultyUnlinkAt,
    .listDirectoryAt = FaultyListDirectoryAt,
    .lockRecord = FaultyLockRecord,
    .takeLease = [](int fd, const char* hostPath) { return Host().takeLease(fd, hostPath); },
    .leaseType = [](int fd, const char* hostPath) { return Host().leaseType(fd, hostPath); },
};

void Arm() {
    SetHostIo(&Faulty);
}

}  // namespace

const char* IoOperationName(IoOperation operation) {
    return OperationNames[static_cast<size_t>(operation)];
}

void InjectIoFault(IoOperation operation, const char* fileName, int nth, int error,
                   int partialBytes) {
    Arm();
    for (IoFault& fault : faults) {
        if (!fault.active) {
            fault = {true, operation, fileName, nth, 0, error, partialBytes};
            return;
        }
    }
}

void ClearIoFaults() {
    Arm();
    for (IoFault& fault : faults) {
        fault.active = false;
    }
    operationCounts.clear();
}

int IoOperationCount(IoOperation operation, const char* fileName) {
    Arm();
    int count = 0;
    for (const auto& [path, counts] : operationCounts) {
        if (EndsWithIgnoringCase(path.c_str(), fileName)) {
            count += counts[static_cast<size_t>(operation)];
        }
    }
    return count;
}

void InjectFlushFault(int nth, int error) {
    Arm();
    flushFaultNth = nth;
    flushFaultError = error;
}

void SetFlushHook(void (*hook)()) {
    Arm();
    flushHook = hook;
}

int FileSystemFlushCount() {
    Arm();
    return flushCount;
}

void ClearFlushFaults() {
    Arm();
    flushCount = 0;
    flushFaultNth = 0;
    flushFaultError = 0;
    flushHook = nullptr;
}
