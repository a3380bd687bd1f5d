#include "host/host_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>  // renameat2, RENAME_NOREPLACE
#include <cstdlib>

namespace {

int PosixOpen(const char* hostPath, int flags, mode_t permissions) {
    return open(hostPath, flags, permissions);
}

ssize_t PosixRead(int fd, const char*, void* bytes, size_t length) {
    return read(fd, bytes, length);
}

ssize_t PosixWrite(int fd, const char*, const void* bytes, size_t length) {
    return write(fd, bytes, length);
}

off_t PosixSeek(int fd, const char*, off_t offset, int whence) {
    return lseek(fd, offset, whence);
}

int PosixFileStatus(int fd, const char*, struct stat* info) {
    return fstat(fd, info);
}

int PosixTruncate(int fd, const char*, off_t length) {
    return ftruncate(fd, length);
}

int PosixClose(int fd, const char*) {
    return close(fd);
}

int PosixPathStatus(const char* hostPath, struct stat* info, bool followLink) {
    return followLink ? stat(hostPath, info) : lstat(hostPath, info);
}

int PosixUnlink(const char* hostPath) {
    return unlink(hostPath);
}

int PosixRename(const char* fromPath, const char* toPath) {
    return std::rename(fromPath, toPath);
}

int PosixRenameNoReplace(const char* fromPath, const char* toPath) {
    if (renameat2(AT_FDCWD, fromPath, AT_FDCWD, toPath, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    if (link(fromPath, toPath) != 0) {
        return -1;
    }
    unlink(fromPath);
    return 0;
}

int PosixLinkOpenFile(int fd, const char*, const char* toPath) {
    if (linkat(fd, "", AT_FDCWD, toPath, AT_EMPTY_PATH) == 0) {
        return 0;
    }
    if (errno != ENOENT && errno != EPERM) {
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, toPath, AT_SYMLINK_FOLLOW);
}

int PosixMakeDirectory(const char* hostPath, mode_t permissions) {
    return mkdir(hostPath, permissions);
}

int PosixListDirectory(const char* hostPath, std::vector<std::string>* names) {
    DIR* stream = opendir(hostPath);
    if (stream == nullptr) {
        return -1;
    }
    names->clear();
    while (const dirent* entry = readdir(stream)) {
        names->emplace_back(entry->d_name);
    }
    closedir(stream);
    return 0;
}

int PosixResolvePath(const char* hostPath, std::string* resolved) {
    char* real = realpath(hostPath, nullptr);
    if (real == nullptr) {
        return -1;
    }
    resolved->assign(real);
    std::free(real);
    return 0;
}

int PosixLockExclusive(int fd, const char*) {
    return flock(fd, LOCK_EX | LOCK_NB);
}

int PosixLockShared(int fd, const char*) {
    return flock(fd, LOCK_SH | LOCK_NB);
}

int PosixFlushFileSystem(int fd, const char*) {
    const int result = syncfs(fd);
    if (result != 0 && errno == ENOSYS) {
        sync();
        return fsync(fd);
    }
    return result;
}

int PosixFlushAllFileSystems() {
    sync();
    return 0;
}

int PosixFlushFile(int fd, const char*) {
    return fsync(fd);
}

int PosixChangeMode(int fd, const char*, mode_t permissions) {
    return fchmod(fd, permissions);
}

int PosixCheckWritable(const char* hostPath, bool directory) {
    return access(hostPath, directory ? W_OK | X_OK : W_OK);
}

int PosixDuplicate(int fd, const char*) {
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

int PosixOpenAt(int dirFd, const char*, const char* name, int flags, mode_t permissions) {
    return openat(dirFd, name, flags | O_NOFOLLOW, permissions);
}

int PosixStatAt(int dirFd, const char*, const char* name, struct stat* info) {
    return fstatat(dirFd, name, info, AT_SYMLINK_NOFOLLOW);
}

int PosixRenameAt(int dirFd, const char*, const char* fromName, const char* toName) {
    const int renamed = renameat2(dirFd, fromName, dirFd, toName, RENAME_NOREPLACE);
    if (renamed == 0 || errno != EINVAL) {
        return renamed;
    }
    struct stat info;
    if (fstatat(dirFd, toName, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(dirFd, fromName, dirFd, toName);
}

int PosixUnlinkAt(int dirFd, const char*, const char* name) {
    return unlinkat(dirFd, name, 0);
}

int PosixListDirectoryAt(int dirFd, const char*,
                         const std::function<void(const char* name, ino_t inode)>& visit) {
    // A descriptor of its own, so that the listing leaves dirFd as it was.
    const int own = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) {
        return -1;
    }
    DIR* stream = fdopendir(own);
    if (stream == nullptr) {
        close(own);
        return -1;
    }
    errno = 0;
    while (const dirent* entry = readdir(stream)) {
        visit(entry->d_name, entry->d_ino);
        errno = 0;
    }
    const int error = errno;
    closedir(stream);
    errno = error;
    return error == 0 ? 0 : -1;
}

int PosixLockRecord(int fd, const char*, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return fcntl(fd, F_OFD_SETLK, &lock);
}

int PosixTakeLease(int fd, const char*) {
    // The kernel tells of an open that waits for the lease with SIGIO, whose
    // default action ends the process; the lease is asked instead.
    static const bool ignored = signal(SIGIO, SIG_IGN) != SIG_ERR;
    static_cast<void>(ignored);
    return fcntl(fd, F_SETLEASE, F_WRLCK);
}

int PosixLeaseType(int fd, const char*) {
    return fcntl(fd, F_GETLEASE);
}

constexpr HostIo Posix = {
    .open = PosixOpen,
    .read = PosixRead,
    .write = PosixWrite,
    .seek = PosixSeek,
    .fileStatus = PosixFileStatus,
    .truncate = PosixTruncate,
    .close = PosixClose,
    .pathStatus = PosixPathStatus,
    .unlink = PosixUnlink,
    .rename = PosixRename,
    .renameNoReplace = PosixRenameNoReplace,
    .linkOpenFile = PosixLinkOpenFile,
    .makeDirectory = PosixMakeDirectory,
    .listDirectory = PosixListDirectory,
    .resolvePath = PosixResolvePath,
    .lockExclusive = PosixLockExclusive,
    .lockShared = PosixLockShared,
    .flushFileSystem = PosixFlushFileSystem,
    .flushAllFileSystems = PosixFlushAllFileSystems,
    .flushFile = PosixFlushFile,
    .changeMode = PosixChangeMode,
    .checkWritable = PosixCheckWritable,
    .duplicate = PosixDuplicate,
    .openAt = PosixOpenAt,
    .statAt = PosixStatAt,
    .renameAt = PosixRenameAt,
    .unlinkAt = PosixUnlinkAt,
    .listDirectoryAt = PosixListDirectoryAt,
    .lockRecord = PosixLockRecord,
    .takeLease = PosixTakeLease,
    .leaseType = PosixLeaseType,
};

const HostIo* current = &Posix;

}  // namespace

const HostIo& PosixHostIo() {
    return Posix;
}

void SetHostIo(const HostIo* io) {
    current = io != nullptr ? io : &Posix;
}

int HostOpen(const char* hostPath, int flags, mode_t permissions) {
    return current->open(hostPath, flags, permissions);
}

ssize_t HostRead(int fd, const char* hostPath, void* bytes, size_t length) {
    return current->read(fd, hostPath, bytes, length);
}

ssize_t HostWrite(int fd, const char* hostPath, const void* bytes, size_t length) {
    return current->write(fd, hostPath, bytes, length);
}

off_t HostSeek(int fd, const char* hostPath, off_t offset, int whence) {
    return current->seek(fd, hostPath, offset, whence);
}

int HostFileStatus(int fd, const char* hostPath, struct stat* info) {
    return current->fileStatus(fd, hostPath, info);
}

int HostTruncate(int fd, const char* hostPath, off_t length) {
    return current->truncate(fd, hostPath, length);
}

int HostClose(int fd, const char* hostPath) {
    return current->close(fd, hostPath);
}

int HostPathStatus(const char* hostPath, struct stat* info, bool followLink) {
    return current->pathStatus(hostPath, info, followLink);
}

int HostUnlink(const char* hostPath) {
    return current->unlink(hostPath);
}

int HostRename(const char* fromPath, const char* toPath) {
    return current->rename(fromPath, toPath);
}

int HostRenameNoReplace(const char* fromPath, const char* toPath) {
    return current->renameNoReplace(fromPath, toPath);
}

int HostLinkOpenFile(int fd, const char* hostPath, const char* toPath) {
    return current->linkOpenFile(fd, hostPath, toPath);
}

int HostMakeDirectory(const char* hostPath, mode_t permissions) {
    return current->makeDirectory(hostPath, permissions);
}

int HostListDirectory(const char* hostPath, std::vector<std::string>* names) {
    return current->listDirectory(hostPath, names);
}

int HostResolvePath(const char* hostPath, std::string* resolved) {
    return current->resolvePath(hostPath, resolved);
}

int HostLockExclusive(int fd, const char* hostPath) {
    return current->lockExclusive(fd, hostPath);
}

int HostLockShared(int fd, const char* hostPath) {
    return current->lockShared(fd, hostPath);
}

int HostFlushFileSystem(int fd, const char* hostPath) {
    return current->flushFileSystem(fd, hostPath);
}

int HostFlushAllFileSystems() {
    return current->flushAllFileSystems();
}

int HostFlushFile(int fd, const char* hostPath) {
    return current->flushFile(fd, hostPath);
}

int HostChangeMode(int fd, const char* hostPath, mode_t permissions) {
    return current->changeMode(fd, hostPath, permissions);
}

int HostCheckWritable(const char* hostPath, bool directory) {
    return current->checkWritable(hostPath, directory);
}

int HostDuplicate(int fd, const char* hostPath) {
    return current->duplicate(fd, hostPath);
}

int HostOpenAt(int dirFd, const char* dirPath, const char* name, int flags, mode_t permissions) {
    return current->openAt(dirFd, dirPath, name, flags, permissions);
}

int HostStatAt(int dirFd, const char* dirPath, const char* name, struct stat* info) {
    return current->statAt(dirFd, dirPath, name, info);
}

int HostRenameAt(int dirFd, const char* dirPath, const char* fromName, const char* toName) {
    return current->renameAt(dirFd, dirPath, fromName, toName);
}

int HostUnlinkAt(int dirFd, const char* dirPath, const char* name) {
    return current->unlinkAt(dirFd, dirPath, name);
}

int HostListDirectoryAt(int dirFd, const char* dirPath,
                        const std::function<void(const char* name, ino_t inode)>& visit) {
    return current->listDirectoryAt(dirFd, dirPath, visit);
}

int HostLockRecord(int fd, const char* hostPath, off_t start, off_t length) {
    return current->lockRecord(fd, hostPath, start, length);
}

int HostTakeLease(int fd, const char* hostPath) {
    return current->takeLease(fd, hostPath);
}

int HostLeaseType(int fd, const char* hostPath) {
    return current->leaseType(fd, hostPath);
}

namespace {

constexpr size_t ReadBlockSize = 4096;

}  // namespace

bool WriteAllThrough(const HostIo& io, int fd, const char* hostPath, const void* bytes,
                     size_t length) {
    const int before = errno;
    const auto* next = static_cast<const char*>(bytes);
    while (length > 0) {
        errno = 0;
        const ssize_t written = io.write(fd, hostPath, next, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        length -= static_cast<size_t>(written);
    }
    errno = before;
    return true;
}

bool HostWriteAll(int fd, const char* hostPath, const void* bytes, size_t length) {
    return WriteAllThrough(*current, fd, hostPath, bytes, length);
}

bool HostReadAll(int fd, const char* hostPath, std::string* bytes, size_t limit) {
    char block[ReadBlockSize];
    size_t taken = 0;
    while (taken < limit) {
        const ssize_t count = HostRead(fd, hostPath, block, std::min(sizeof block, limit - taken));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        bytes->append(block, static_cast<size_t>(count));
        taken += static_cast<size_t>(count);
    }
    return true;
}
